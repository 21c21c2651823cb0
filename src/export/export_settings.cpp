/*
 * Builds the default export settings and holds the export error texts. A POSIX locale name is
 * mapped to a Windows locale identifier through a fixed table: first by language and country, then
 * by language alone, else 1033.
 */
#include "export/export_settings.h"

#include <cstddef>

#include "dataset/dataset.h"
#include "engine/core/code_page.h"
#include "engine/core/unicode.h"

namespace orvane {
namespace {

struct TLocaleId {
  const char* Name;  // "ll" or "ll_CC"
  int Lcid;
};

// Windows locale identifiers. A language alone stands for its main country; a few countries
// whose languages have their own identifiers are listed with the country.
constexpr TLocaleId kLocaleIds[] = {
    {"ar", 1025},    {"bg", 1026},    {"ca", 1027},    {"zh_TW", 1028}, {"zh_HK", 3076},
    {"zh", 2052},    {"cs", 1029},    {"da", 1030},    {"de_AT", 3079}, {"de_CH", 2055},
    {"de", 1031},    {"el", 1032},    {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105},
    {"en", 1033},    {"es_MX", 2058}, {"es", 3082},    {"fi", 1035},    {"fr_BE", 2060},
    {"fr_CA", 3084}, {"fr_CH", 4108}, {"fr", 1036},    {"he", 1037},    {"hu", 1038},
    {"is", 1039},    {"it", 1040},    {"ja", 1041},    {"ko", 1042},    {"nl_BE", 2067},
    {"nl", 1043},    {"nb", 1044},    {"no", 1044},    {"nn", 2068},    {"pl", 1045},
    {"pt_BR", 1046}, {"pt", 2070},    {"ro", 1048},    {"ru", 1049},    {"hr", 1050},
    {"sk", 1051},    {"sq", 1052},    {"sv", 1053},    {"th", 1054},    {"tr", 1055},
    {"id", 1057},    {"uk", 1058},    {"be", 1059},    {"sl", 1060},    {"et", 1061},
    {"lv", 1062},    {"lt", 1063},    {"vi", 1066},    {"kk", 1087},    {"sr", 3098},
};

}  // namespace

// Code page 65001 names UTF-8; UTF-16 is named "Unicode".
const char* SchemaCharacterSet(TTextEncoding encoding) {
  return encoding == TTextEncoding::Utf8 ? "65001" : "Unicode";
}

TExportSettings TExportSettings::Defaults() {
  TExportSettings settings;
  // Where the comma is the decimal separator (Russian Windows), lists use ';'.
  settings.Delimiter = AnsiCodePage() == 1251 ? U';' : U',';
  settings.Lcid = DefaultLocaleId();
  return settings;
}

// "de_CH.UTF-8" matches "de_CH" (2055); "de_DE.UTF-8" has no exact entry and falls back to "de"
// (1031). "C" and an empty name match nothing and give 1033.
int LocaleIdForName(std::string_view localeName) {
  // "ll_CC.charset@modifier" -> "ll" and "ll_CC"
  const size_t end = localeName.find_first_of(".@");
  const std::string_view name = localeName.substr(0, end);
  const std::string_view language = name.substr(0, name.find('_'));
  for (const TLocaleId& entry : kLocaleIds)
    if (name == entry.Name) return entry.Lcid;
  for (const TLocaleId& entry : kLocaleIds)
    if (language == entry.Name) return entry.Lcid;
  return 1033;
}

int DefaultLocaleId() {
  return LocaleIdForName(UserLocaleName());
}

TExportTexts& ExportTexts() {
  static TExportTexts texts;
  return texts;
}

// The null check must come first, because Active is called through the pointer.
TDataSet& CheckExportDataSet(TDataSet* dataSet) {
  if (dataSet == nullptr) DatabaseError(ExportTexts().NoAsgn);
  if (!dataSet->Active()) DatabaseError(ExportTexts().NoActv);
  return *dataSet;
}

void RaiseExportError(std::string_view message) {
  std::string text = ExportTexts().Unknwn;
  // "#13" is the line break of localisable texts.
  for (size_t pos = text.find("#13"); pos != std::string::npos; pos = text.find("#13", pos + 2))
    text.replace(pos, 3, "\r\n");
  DatabaseError(FormatMessage(text, {message}));
}

}  // namespace orvane
