/*
 * A function-local static, built with the defaults on first call.
 */
#include "engine/core/locale.h"

namespace orvane {

TxbLocale& EngineLocale() {
  static TxbLocale locale;
  return locale;
}

}  // namespace orvane
