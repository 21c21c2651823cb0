#pragma once
// TKeyedTexts: the keyed-text table. Every text the user interface shows is looked up here by
// the key a language file uses for it, in one of these sections:
//   "TxPublicSection"  message and dialog texts shared by all windows (Message)
//   "TfmParams"        the four item texts of the Options dialog's radio groups (Message too)
//   a window class     "Caption" (the window's own caption) and "<Property>.<component>" keys
//                      such as "Caption.mnuOpen" or "Hint.mnuCreateDBF" (Component)
// A new table holds the built-in English message texts. Windows register their own built-in
// component texts (SetBuiltIn) when they are built; a language file may later replace any text
// (Set). Sections and keys are compared without regard to ASCII case, as in initialisation
// files.
//
// In message texts "#13" stands for a line break and "#9" for a tab; DisplayText turns them into
// "\n" and "\t" where a text is shown.
//
// Asking for a key that was never defined is a programmer error: Message and Component raise
// std::logic_error naming the key.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr const char* kPublicSection = "TxPublicSection";
inline constexpr const char* kParamsSection = "TfmParams";

class TKeyedTexts {
 public:
  TKeyedTexts();

  // A message text of TxPublicSection, or of TfmParams for its four keys.
  const std::string& Message(std::string_view key) const;
  // A component text of a window section ("Caption.mnuOpen").
  const std::string& Component(std::string_view section, std::string_view key) const;
  bool Has(std::string_view section, std::string_view key) const;

  // Defines a built-in text (a window's design text); an existing text is replaced.
  void SetBuiltIn(std::string_view section, std::string_view key, std::string_view text);
  // Replaces a text that exists (a language file's value); unknown keys are ignored and give
  // false.
  bool Set(std::string_view section, std::string_view key, std::string_view text);
  // Restores the built-in English texts of the keys that every loading of texts resets.
  void ResetToEnglish();

  // The message keys of TxPublicSection in reading order, each once.
  std::vector<std::string> PublicKeys() const;
  // The message keys of TfmParams in reading order.
  static std::vector<std::string> ParamsKeys();

 private:
  struct TNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using TSection = std::map<std::string, std::string, TNoCaseLess>;
  const std::string& Lookup(std::string_view section, std::string_view key) const;

  std::map<std::string, TSection, TNoCaseLess> FSections;
};

// "#13" -> "\n", "#9" -> "\t".
std::string DisplayText(std::string_view text);
// Replaces the "%s" placeholders in order by args (missing args give empty text); "%d" is
// treated as "%s"; "%%" is one "%".
std::string FormatText(std::string_view format, const std::vector<std::string>& args);

}  // namespace orvane
