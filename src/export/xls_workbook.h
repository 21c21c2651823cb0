#pragma once
// TXlsWorkbook: an Excel 97-2003 workbook (.xls): a BIFF8 "Workbook" stream in a compound
// file (compound_file.h).
//
// BIFF8 record: id (2 bytes), data length (2, at most 8224), data; integers little-endian.
// The stream: the workbook globals, then one substream per sheet, each from BOF to EOF.
//   globals  BOF (0x0809, type 0x0005), INTERFACEHDR, MMS, INTERFACEEND, CODEPAGE 1200,
//            WINDOWPROTECT, PROTECT, PASSWORD, BACKUP, HIDEOBJ, WINDOW1, DATEMODE 0 (dates
//            count from 1900), PRECISION, BOOKBOOL, FONT x 5 (Arial 10; index 4 does not exist
//            in BIFF, so the fifth record, bold, is font 5), FORMAT 164-166 (the date styles),
//            XF x 22 (0-14 the style records Excel expects, 15 the default cell format, 16-21
//            the TCellStyle formats in order), STYLE "Normal", BOUNDSHEET per sheet (with the
//            stream offset of its BOF), SST, EXTSST, EOF
//   sheet    BOF (type 0x0010), DEFCOLWIDTH, COLINFO per column, DIMENSIONS, the cells,
//            WINDOW2 (the first sheet selected), EOF
// Cells: LABELSST (0x00FD: row, column, XF, string index), RK (0x027E: integers of 30 bits,
// value << 2 | 2), NUMBER (0x0203: an IEEE double), BOOLERR (0x0205: value, 0 = Boolean).
// Empty values get no cell. No ROW, DBCELL or INDEX records: they only speed up readers.
//
// Shared strings (SST 0x00FC): total and unique counts (4 + 4), then the strings, each a
// count of characters (2), a flag byte (0: one byte per character, Latin-1; 1: UTF-16LE) and
// the characters. A string that does not fit the 8224 bytes of a record goes on in a
// CONTINUE record (0x003C), which starts with a new flag byte for the rest of the characters;
// a string's count and flags are never split, nor a UTF-16 character. Equal strings are
// stored once while the table of strings seen stays under a memory budget (kSstDedupBytes);
// past it every further string is added as it comes, which readers accept (duplicates are
// merely larger). EXTSST (0x00FF) indexes every eighth string of the first 128 buckets, as
// Excel writes it: the string's stream offset and its offset in its record.
//
// Memory stays bounded: cells go to a temporary file as they are written, and so do the SST
// records past the first; Save writes the compound file (another temporary file) from them
// and renames it onto the name. The workbook stream is padded with zeros to 4096 bytes so
// that it never belongs to the mini stream.

#include "export/workbook_writer.h"

namespace orvane {

inline constexpr int kXlsMaxRows = 65536;
inline constexpr int kXlsMaxColumns = 256;
inline constexpr size_t kSstDedupBytes = size_t{48} << 20;

}  // namespace orvane
