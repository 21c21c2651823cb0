/*
 * Pure helpers behind the status bar and the caption: padding and width estimation of panel texts,
 * the choice of panels that fit, and the hint, record, table-info and caption texts built from
 * facts and keyed messages.
 */
#include "viewer/status_texts.h"

#include "viewer/folder_listing.h"

namespace orvane {

std::string PaddedPanelText(const std::string& text) {
  return text.empty() ? text : " " + text + " ";
}

int EstimatePanelWidth(int chars, int averageCharWidth, int measured) {
  // Counts nine tenths of the characters using integer division. A smaller measured width pulls
  // the estimate halfway down, and a larger one is ignored. For 25 characters at average 7, the
  // estimate is 7 * 23 = 161; a measured 140 gives 150, and a measured 200 gives 161.
  int estimate = averageCharWidth * (chars - chars / 10);
  return measured < estimate ? (measured + estimate) / 2 : estimate;
}

std::array<bool, kStatusPanelCount> FitStatusPanels(
    const std::array<int, kStatusPanelCount>& widths, int clientWidth) {
  std::array<bool, kStatusPanelCount> keep{};
  int total = 0;
  for (int i = 0; i < kStatusPanelCount; ++i) {
    keep[i] = widths[i] > 0;
    total += widths[i];
  }
  // Panels are dropped from the last one backwards, skipping those not shown, until the total
  // fits. Widths totalling 490 in 400 pixels, with 200 on the last panel, drop only that panel.
  for (int i = kStatusPanelCount - 1; i >= 0 && total > clientWidth; --i) {
    if (!keep[i]) continue;
    keep[i] = false;
    total -= widths[i];
  }
  return keep;
}

std::string ReadyHint(const TKeyedTexts& texts) {
  return "  " + texts.Message("ovMsgReady");
}
std::string WaitHint(const TKeyedTexts& texts) {
  return "  " + texts.Message("ovMsgWait");
}

std::string RecordInfoText(long long recNo, long long count, bool onInsertRow) {
  // Answers "0-0" for an empty set, a position outside 1..count, or the insert row. Record 3 of 10
  // gives "3-10".
  if (count <= 0 || recNo < 1 || recNo > count || onInsertRow) return "0-0";
  return std::to_string(recNo) + "-" + std::to_string(count);
}

std::string TableInfoText(const TTableInfoFacts& f, const TKeyedTexts& texts) {
  static const char* const kCollations[] = {"None", "Machine", "General", "Russian"};
  std::string text = f.TableType;
  auto item = [&](const char* key, const std::string& value) {
    text += "  " + texts.Message(key) + " " + value;
  };
  item("ovInfoText1", std::to_string(f.RecordLength));
  item("ovInfoText2", std::to_string(f.FieldCount));
  std::string codePage = std::to_string(f.CodePage);
  // Code page 0 appends the language byte in parentheses, for example "0(5)".
  if (f.CodePage == 0) codePage += "(" + std::to_string(f.LanguageByte) + ")";
  item("ovInfoText3", codePage);
  item("ovInfoText4", f.Collation >= 0 && f.Collation <= 3 ? kCollations[f.Collation] : "Unknown");
  if (!f.IndexTag.empty()) {
    item("ovInfoText5", f.IndexTag);
    // The filtered-order note is only written when an index tag is shown.
    if (f.OrderFiltered) text += "  " + texts.Message("ovInfoText6");
  }
  if (f.DataSetFiltered) text += "  " + texts.Message("ovInfoText8");
  return text;
}

std::string WindowCaption(const std::string& displayName, const std::string& sourceFolder,
                          const std::string& currentFolder) {
  // With a name open, the caption is the name plus the source folder. Otherwise it is the folder's
  // last part plus the whole folder. When the part after the last '/' is empty, the folder itself
  // stands in its place.
  if (!displayName.empty()) return displayName + " - " + WithoutFinalSlash(sourceFolder);
  std::string folder = WithoutFinalSlash(currentFolder);
  size_t slash = folder.rfind('/');
  std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
  if (last.empty()) last = folder;
  return last + " - " + folder;
}

}  // namespace orvane
