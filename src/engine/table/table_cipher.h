#pragma once
// The table cipher: a keyed byte scrambler applied to the field descriptors, every record, memo
// data and index blocks of a password-protected table (header byte 15 = 1). The password itself
// is never stored; a wrong one shows because the decrypted descriptors do not add up to the
// record length.
//
//   target[i] = source[i] XOR ((i AND 0xFF) OR key[i mod key length])
//
// Positions count from the start of each buffer (one record, one descriptor area, one block).
// The transformation is its own inverse.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane {

// Transforms n bytes (source and target may be the same buffer). Returns 0 when the key is
// empty (bytes copied unchanged), 1 when encrypting, -1 when decrypting.
int Crypt(std::string_view key, const uint8_t* source, uint8_t* target, size_t n, bool encrypting);

}  // namespace orvane
