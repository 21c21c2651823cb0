/*
 * Runs the table cipher's XOR over one buffer: the same loop serves both directions, and the flag
 * only chooses the sign returned.
 */
#include "engine/table/table_cipher.h"

#include <cstring>

namespace orvane {

int Crypt(std::string_view key, const uint8_t* source, uint8_t* target, size_t n, bool encrypting) {
  if (key.empty()) {
    if (source != target && n > 0) std::memmove(target, source, n);
    return 0;
  }
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    // Position 3 with key byte 0x41 gives mask 0x43.
    uint8_t mask = static_cast<uint8_t>((i & 0xFF) | static_cast<uint8_t>(key[k]));
    target[i] = static_cast<uint8_t>(source[i] ^ mask);
    if (++k == key.size()) k = 0;
  }
  return encrypting ? 1 : -1;
}

}  // namespace orvane
