// CollateText must order texts exactly as the core's CompareText and CompareTextNoCase do.

#include "engine/expr/text_collation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/core/code_page.h"
#include "engine/core/text.h"

namespace orvane {
namespace {

TEST(TextCollationTest, AgreesWithTheCoreComparisonOnRandomTexts) {
  const int saved = AnsiCodePage();
  const unsigned seed = 4242;
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  // Mostly letters of both cases with and without accents, so that every level decides.
  const std::string alphabet = "aAbBeE\xE9\xC9\xE8zZ09 -_\xE0\xC0\xF1\xD1\xFF\x80\xB8\xA8";
  for (int codePage : {1252, 1251, 1250}) {
    SetAnsiCodePage(codePage);
    for (int i = 0; i < 20000; ++i) {
      std::string a, b;
      const int na = static_cast<int>(random() % 5), nb = static_cast<int>(random() % 5);
      for (int k = 0; k < na; ++k) a += alphabet[random() % alphabet.size()];
      b = a.substr(0, random() % (a.size() + 1));
      for (int k = 0; k < nb; ++k) b += alphabet[random() % alphabet.size()];
      if (random() % 2) std::swap(a, b);
      ASSERT_EQ(CollateText(a, b, true), CompareText(a, b)) << codePage << " " << a << "|" << b;
      ASSERT_EQ(CollateText(a, b, false), CompareTextNoCase(a, b)) << codePage;
    }
  }
  SetAnsiCodePage(saved);
}

}  // namespace
}  // namespace orvane
