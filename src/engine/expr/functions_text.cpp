// The text functions of the built-in library: trimming, searching, cutting, case, padding,
// SOUNDEX, SPACE and STRTRAN.

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/code_page.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/expr/exp_functions.h"
#include "engine/expr/exp_handler.h"
#include "engine/expr/function_args.h"

namespace orvane {
namespace {

// Every byte up to and including the space counts, so tabs, line breaks and other control bytes
// are trimmed too; bytes 127 and above are kept.
bool IsTrimmed(char c) {
  return static_cast<uint8_t>(c) <= 32;
}

// Copies `text` into the result, so views into argument scratch values may be passed in.
bool SetResult(TxbExpValue& value, TxbExpType& type, std::string_view text) {
  value.SetText(text);
  type = TxbExpType::Text;
  return true;
}

bool SetNumber(TxbExpValue& value, TxbExpType& type, double number) {
  value.SetFloat(number);
  type = TxbExpType::Number;
  return true;
}

// Count of characters asked for: truncated, 0 below 0, at most `limit`.
size_t CountOf(double number, size_t limit) {
  // For example 3.7 gives 3 and -2 gives 0; with a limit of 5, 9 gives 5.
  const int64_t n = TruncToInt64(number);
  if (n <= 0) return 0;
  return static_cast<uint64_t>(n) > limit ? limit : static_cast<size_t>(n);
}

// The ANSI case maps of the system code page as plain tables, built once per code page: UPPER
// in a filter runs for every record, and the mapping through UpperBuffer looks the code page up
// for every call. Double-byte code pages keep UpperBuffer, which steps over trail bytes.
struct TxbCaseMaps {
  // -1 marks tables not yet built; it is compared with the current code page on each use.
  int CodePage = -1;
  uint8_t Upper[256];
  uint8_t Lower[256];
};

// The one static instance is shared by all callers and rebuilt whenever the ANSI code page differs
// from the one it was built for.
const TxbCaseMaps* SingleByteCaseMaps() {
  static TxbCaseMaps maps;
  const int codePage = AnsiCodePage();
  // Double-byte code pages get nullptr, which sends callers to the buffer functions.
  if (IsMultiByteCodePage(codePage)) return nullptr;
  if (maps.CodePage != codePage) {
    for (int b = 0; b < 256; ++b) {
      maps.Upper[b] = UpperChar(static_cast<uint8_t>(b));
      maps.Lower[b] = static_cast<uint8_t>(b);
      // The lower table is filled by lowering each byte as a one-byte buffer.
      LowerBuffer(&maps.Lower[b], 1);
    }
    maps.CodePage = codePage;
  }
  return &maps;
}

void ChangeCase(char* text, size_t n, bool upper, bool oem) {
  // OEM text bypasses the tables and uses the OEM buffer functions.
  if (oem) {
    upper ? OemUpperBuffer(text, n) : OemLowerBuffer(text, n);
    return;
  }
  const TxbCaseMaps* maps = SingleByteCaseMaps();
  if (maps == nullptr) {
    upper ? UpperBuffer(text, n) : LowerBuffer(text, n);
    return;
  }
  const uint8_t* map = upper ? maps->Upper : maps->Lower;
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(map[static_cast<uint8_t>(text[i])]);
}

// Only ASCII a to z are raised; every other byte, including those above 127, stays as it is.
std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The AT search shared by AT and ATC.
bool FindOccurrence(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type, bool fold) {
  // needle and haystack come from different argument slots, so both views stay valid while the
  // third argument is read.
  std::string_view needle = TextArg(call, 0);
  std::string_view haystack = TextArg(call, 1);
  std::string foldedNeedle, foldedHaystack;
  if (fold) {
    foldedNeedle = AsciiUpper(needle);
    foldedHaystack = AsciiUpper(haystack);
    needle = foldedNeedle;
    haystack = foldedHaystack;
  }
  double wanted = 1;
  // The third argument picks the occurrence, 1 by default; 0 or below skips the loop and leaves
  // the result 0.
  int64_t n = NumberArgGiven(call, 2, wanted) ? TruncToInt64(wanted) : 1;
  size_t position = 0;
  size_t from = 0;
  // Occurrences may overlap: each search starts one byte after the previous find.
  for (; n > 0 && !needle.empty(); --n) {
    // For AT("aa", "aaa", 2) the first find is at 0, the next search from 1 finds 1, so the result
    // is 2; an empty needle gives 0.
    const size_t at = haystack.find(needle, from);
    if (at == std::string_view::npos) break;
    // The position is 1-based, so a needle at the start gives 1.
    position = at + 1;
    from = at + 1;
  }
  return SetNumber(value, type, static_cast<double>(position));
}

// Characters after which PROPER starts a word.
bool StartsWord(uint8_t previous) {
  // 0 is the value before the first character, so the text's first letter starts a word.
  // Apostrophe and backtick are not in the set, so "o'neil" becomes "O'neil".
  return previous == 0 || previous == ' ' || previous == '@' || previous == 127 ||
         (previous < 128 && std::strchr("!\"#$%&()*+,-./:;<=>?[\\]^_{|}~", previous) != nullptr);
}

// SOUNDEX digit of an upper-case letter; 0 for letters and bytes that give none.
char SoundexDigit(char c) {
  // Vowels, H, W, Y and every non-letter give 0, and the caller drops them.
  switch (c) {
    case 'B':
    case 'F':
    case 'P':
    case 'V':
      return '1';
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z':
      return '2';
    case 'D':
    case 'T':
      return '3';
    case 'L':
      return '4';
    case 'M':
    case 'N':
      return '5';
    case 'R':
      return '6';
    default:
      return 0;
  }
}

}  // namespace

bool TxbUDFAllTrim::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  // Both ends are cut as views into the argument; SetResult makes the copy.
  std::string_view text = TextArg(call, 0);
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return SetResult(value, type, text);
}

bool TxbUDFLTrim::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  std::string_view text = TextArg(call, 0);
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  return SetResult(value, type, text);
}

bool TxbUDFTrim::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  std::string_view text = TextArg(call, 0);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return SetResult(value, type, text);
}

bool TxbUDFAsc::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const std::string_view text = TextArg(call, 0);
  // The first byte is read as unsigned, so a high byte gives 128 to 255 rather than a negative
  // number.
  return SetNumber(value, type, text.empty() ? 0 : static_cast<uint8_t>(text.front()));
}

bool TxbUDFAt::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  return FindOccurrence(call, value, type, false);
}

bool TxbUDFAtC::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  return FindOccurrence(call, value, type, true);
}

bool TxbUDFChr::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const int64_t code = RoundToInt64(NumberArg(call, 0));
  // The code is rounded first, so 65.4 gives "A"; anything outside 0 to 255 raises.
  if (code < 0 || code > 255) RaiseExpressionMsg(TxbMsg::ValueRequired, "Byte");
  const char byte = static_cast<char>(code);
  return SetResult(value, type, std::string_view(&byte, 1));
}

bool TxbUDFLeft::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const std::string_view text = TextArg(call, 0);
  // A count beyond the text returns the whole text; a negative one gives empty text.
  return SetResult(value, type, text.substr(0, CountOf(NumberArg(call, 1), text.size())));
}

bool TxbUDFRight::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const std::string_view text = TextArg(call, 0);
  const size_t count = CountOf(NumberArg(call, 1), text.size());
  // count never exceeds the size, so the start stays within the text: RIGHT("abc", 5) gives "abc".
  return SetResult(value, type, text.substr(text.size() - count));
}

bool TxbUDFSubStr::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const std::string_view text = TextArg(call, 0);
  const int64_t start = TruncToInt64(NumberArg(call, 1));
  // A start of 0 gives nothing, a start below 0 counts from the first character.
  if (start == 0 || start > static_cast<int64_t>(text.size())) return SetResult(value, type, "");
  // SUBSTR("abcdef", 3, 2) skips two bytes and gives "cd"; a start past the end has already
  // returned, keeping substr in range.
  std::string_view rest = text.substr(start < 1 ? 0 : static_cast<size_t>(start - 1));
  double count = 0;
  // Without a numeric third argument the rest of the text is returned.
  if (NumberArgGiven(call, 2, count)) rest = rest.substr(0, CountOf(count, rest.size()));
  return SetResult(value, type, rest);
}

bool TxbUDFLen::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  // The length is in bytes of the argument's text form.
  return SetNumber(value, type, static_cast<double>(TextArg(call, 0).size()));
}

bool TxbUDFLower::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const std::string_view text = TextArg(call, 0);
  std::string& out = value.TextBuffer();
  out.assign(text.data(), text.size());
  // The handler's OEM flag chooses between OEM and ANSI case rules.
  ChangeCase(out.data(), out.size(), false, call.Handler().OemText());
  type = TxbExpType::Text;
  return true;
}

bool TxbUDFUpper::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const std::string_view text = TextArg(call, 0);
  std::string& out = value.TextBuffer();
  type = TxbExpType::Text;
  // OEM text and double-byte code pages leave maps null and go through ChangeCase.
  const TxbCaseMaps* maps = call.Handler().OemText() ? nullptr : SingleByteCaseMaps();
  if (maps != nullptr) {
    // Copy and map in one pass.
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
      out[i] = static_cast<char>(maps->Upper[static_cast<uint8_t>(text[i])]);
    return true;
  }
  out.assign(text.data(), text.size());
  ChangeCase(out.data(), out.size(), true, call.Handler().OemText());
  return true;
}

bool TxbUDFProper::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const std::string_view text = TextArg(call, 0);
  const bool oem = call.Handler().OemText();
  std::string& out = value.TextBuffer();
  out.assign(text.data(), text.size());
  uint8_t previous = 0;
  for (char& c : out) {
    const uint8_t original = static_cast<uint8_t>(c);
    // Each byte is upper-cased after a word-start character and lower-cased otherwise; previous
    // keeps the byte before its case changed, so "hello-WORLD" gives "Hello-World".
    ChangeCase(&c, 1, StartsWord(previous), oem);
    previous = original;
  }
  type = TxbExpType::Text;
  return true;
}

bool TxbUDFPadMain::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  TxbExpValue& subject = call.Scratch(0);
  TxbExpType subjectType = TxbExpType::None;
  ArgValue(call, 0, subject, TxbExpType::Any, subjectType);
  // A missing first argument raises instead of padding the null value.
  if (subjectType == TxbExpType::NoValue)
    RaiseExpressionMsg(TxbMsg::ArgumentNeeded, "Value", 1, "Pad");
  // Any type is accepted and turned into text by TypedText, so dates and numbers can be padded
  // too.
  const std::string text = TypedText(subject, subjectType);
  const int64_t width = RoundToInt64(NumberArg(call, 1));
  char fill = ' ';
  if (call.Arg(2) != nullptr) {
    const std::string_view given = TextArg(call, 2);
    // The fill must be exactly one byte; empty or longer text raises.
    if (given.size() != 1) RaiseExpressionMsg(TxbMsg::ValueRequired, "Char");
    fill = given.front();
  }
  type = TxbExpType::Text;
  std::string& out = value.TextBuffer();
  // A width not above the text length returns the text unchanged, never truncated.
  if (width <= static_cast<int64_t>(text.size())) {
    out = text;
    return true;
  }
  CheckTextLength(static_cast<size_t>(std::min<int64_t>(width, kMaxExpressionText + 1)));
  const size_t filling = static_cast<size_t>(width) - text.size();
  // Left padding puts all fill before the text, right padding all after, and centring half before
  // with the odd one after: "ab" centred to width 7 gets 2 fills before and 3 after.
  const size_t before =
      Side() == TxbPadSide::Left ? filling : (Side() == TxbPadSide::Centre ? filling / 2 : 0);
  out.assign(before, fill);
  out += text;
  out.append(filling - before, fill);
  return true;
}

bool TxbUDFSoundex::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const std::string text = AsciiUpper(TextArg(call, 0));
  // Empty text codes as "0000".
  if (text.empty()) return SetResult(value, type, "0000");
  // The first character as it is, then one digit per coded letter.
  std::string code(1, text.front());
  // The first character is kept even when it is not a letter and is never turned into a digit.
  for (size_t i = 1; i < text.size(); ++i) {
    const char digit = SoundexDigit(text[i]);
    if (digit != 0) code += digit;
  }
  // A digit equal to the one before it collapses, even across dropped letters.
  std::string collapsed(1, code.front());
  for (size_t i = 1; i < code.size(); ++i)
    if (code[i] != code[i - 1]) collapsed += code[i];
  // Zeros pad short codes and substr cuts long ones: "TYMCZAK" codes to T5222, collapses to T52
  // and becomes "T520".
  collapsed += "0000";
  return SetResult(value, type, std::string_view(collapsed).substr(0, 4));
}

bool TxbUDFSpace::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  // The count is limited to one past the maximum so an oversized request still reaches
  // CheckTextLength as too long.
  const size_t count = CountOf(NumberArg(call, 0), kMaxExpressionText + 1);
  CheckTextLength(count);
  value.TextBuffer().assign(count, ' ');
  type = TxbExpType::Text;
  return true;
}

bool TxbUDFStrTran::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  std::string_view rest = TextArg(call, 0);
  const std::string_view find = TextArg(call, 1);
  TxbExpValue& replacement = call.Scratch(2);
  TxbExpType replacementType = TxbExpType::None;
  // The replacement keeps its evaluated type: anything but Text, including a missing argument,
  // deletes the matches.
  ArgValue(call, 2, replacement, TxbExpType::Text, replacementType);
  const std::string_view repl =
      replacementType == TxbExpType::Text ? replacement.Text() : std::string_view();
  double number = 0;
  // start and count default to 1 and to no limit.
  int64_t start = NumberArgGiven(call, 3, number) ? TruncToInt64(number) : 1;
  int64_t count =
      NumberArgGiven(call, 4, number) ? TruncToInt64(number) : std::numeric_limits<int64_t>::max();
  type = TxbExpType::Text;
  std::string& out = value.TextBuffer();
  out.clear();
  // An empty search text returns the text unchanged.
  if (find.empty()) {
    out.assign(rest.data(), rest.size());
    return true;
  }
  // Occurrences before the start-th stay, at most count of the others are replaced.
  while (!rest.empty() && count > 0) {
    // Matches do not overlap: the search resumes after the whole match, so STRTRAN("aaa", "aa",
    // "b") gives "ba".
    const size_t at = rest.find(find);
    if (at == std::string_view::npos) break;
    // start is counted down once per match, and the guard keeps it from wrapping below the int64
    // minimum. With start 2 the first match leaves 1 and is kept, the second reaches 0 and is
    // replaced; a start of 1 or below replaces from the first match.
    if (start > std::numeric_limits<int64_t>::min()) --start;
    if (start >= 1) {
      out.append(rest.substr(0, at + find.size()));
    } else {
      out.append(rest.substr(0, at));
      out.append(repl);
      --count;
    }
    // The length is checked after each match, so a growing result is stopped before the loop ends.
    CheckTextLength(out.size());
    rest.remove_prefix(at + find.size());
  }
  out.append(rest);
  CheckTextLength(out.size());
  return true;
}

}  // namespace orvane
