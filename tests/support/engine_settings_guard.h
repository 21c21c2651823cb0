#pragma once
// Restores the process-wide engine settings that a test changes: the system ANSI and OEM code
// pages, the engine locale and the four-digit-year flag of the date converter.

#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/locale.h"

namespace orvane::test {

class EngineSettingsGuard {
 public:
  EngineSettingsGuard()
      : FAnsi(AnsiCodePage()),
        FOem(OemCodePage()),
        FLocale(EngineLocale()),
        FFourDigitYear(DBFDate().FourDigitYear()) {}
  // Also sets the code pages.
  EngineSettingsGuard(int ansi, int oem) : EngineSettingsGuard() {
    SetAnsiCodePage(ansi);
    SetOemCodePage(oem);
  }
  ~EngineSettingsGuard() {
    SetAnsiCodePage(FAnsi);
    SetOemCodePage(FOem);
    EngineLocale() = FLocale;
    DBFDate().SetFourDigitYear(FFourDigitYear);
  }
  EngineSettingsGuard(const EngineSettingsGuard&) = delete;
  EngineSettingsGuard& operator=(const EngineSettingsGuard&) = delete;

 private:
  int FAnsi;
  int FOem;
  TxbLocale FLocale;
  bool FFourDigitYear;
};

}  // namespace orvane::test
