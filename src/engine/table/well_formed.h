#pragma once
// Well-formedness of decrypted descriptors and records of an encrypted table.
//
// The table cipher XORs each byte with (position OR key byte), so a wrong password that differs
// from the right one only in bits the position already sets (letter case, mostly) decrypts most
// bytes correctly. The descriptor lengths then often still add up to the record length, which
// is why that check alone lets near-miss passwords through, and a write under such a key
// damages the table for good. These checks look at what a wrong key changes: case and control
// bytes in names and type letters, lengths a type cannot have, reserved descriptor bytes the
// flavour writes as zero, and the deletion flag, dates, logicals and numbers of records.
//
// The record rules accept the records of the real-world tables we test against (dates of 10
// bytes, numbers padded with NULs, logicals as digits), so that encrypting such a table never
// locks its owner out; their descriptors pass once normalized, as encrypting does.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/table/dbf_file.h"

namespace orvane {

// True when the decrypted descriptors (fieldCount of them, the first at `first`: file offset 32,
// or 68 for dBase level 7) could have been written by a program of the table's flavour (version
// byte): printable NUL-padded names, a capital type letter, a length the type can have, and the
// bytes after the decimals as the flavour writes them (well_formed.cpp).
bool DescriptorsWellFormed(const uint8_t* first, size_t fieldCount, uint8_t version);

// Puts descriptors in that form without changing what they define (name, type, length,
// decimals): bytes after a name's first NUL and reserved bytes other writers filled are zeroed.
// Applied before a table is encrypted, so that the check above holds for every table we
// encrypt, whichever program wrote it first.
void NormalizeDescriptors(uint8_t* first, size_t fieldCount, uint8_t version);

// True when a decrypted record (recordLength bytes, deletion flag first) holds a valid
// deletion flag and well-formed text, date, logical and number fields of the flavour.
bool RecordWellFormed(const uint8_t* record, size_t recordLength,
                      const std::vector<TxbFieldDesc>& fields, uint8_t version);

// Record numbers of the records checked after opening an encrypted table: the first, the last
// and up to `limit` in all, spread evenly over 1..count.
std::vector<int> SampleRecordNumbers(int count, int limit);

}  // namespace orvane
