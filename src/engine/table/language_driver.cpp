/*
 * Maps a table's language-driver byte to a code page and back, using three constant tables
 * searched linearly. Reading looks the byte up in one table holding every known byte, so several
 * bytes can give the same code page. Writing searches one of two tables, chosen by the dBase IV
 * flag, and returns the first entry for the code page. IsOemCodePage instead decides from five
 * listed exceptions and a numeric threshold.
 */
#include "engine/table/language_driver.h"

#include <iterator>

namespace orvane {
namespace {

// One code page paired with one byte; a code page may appear in several entries of the same table.
struct DriverEntry {
  int codePage;
  uint8_t driver;
};

// Reading: every byte known to mark a code page.
constexpr DriverEntry kReadTable[] = {
    {437, 0x01},  {437, 0x09},   {437, 0x0B},   {437, 0x0D},   {437, 0x0F},  {437, 0x11},
    {437, 0x15},  {437, 0x18},   {437, 0x19},   {437, 0x1B},   {437, 0x86},  {850, 0x02},
    {850, 0x0A},  {850, 0x0E},   {850, 0x10},   {850, 0x12},   {850, 0x14},  {850, 0x16},
    {850, 0x1A},  {850, 0x1D},   {850, 0x25},   {850, 0x37},   {1252, 0x03}, {1252, 0x57},
    {1252, 0x58}, {1252, 0x59},  {10000, 0x04}, {865, 0x08},   {865, 0x17},  {865, 0x66},
    {932, 0x13},  {932, 0x56},   {932, 0x7B},   {863, 0x1C},   {852, 0x1F},  {852, 0x22},
    {852, 0x23},  {852, 0x64},   {852, 0x87},   {867, 0x20},   {860, 0x24},  {866, 0x26},
    {866, 0x65},  {936, 0x4D},   {936, 0x7A},   {949, 0x4E},   {949, 0x79},  {950, 0x4F},
    {950, 0x78},  {874, 0x50},   {874, 0x7C},   {861, 0x67},   {895, 0x68},  {620, 0x69},
    {737, 0x6A},  {857, 0x6B},   {857, 0x88},   {1255, 0x7D},  {1255, 0x85}, {1256, 0x7E},
    {868, 0x8E},  {10007, 0x96}, {10029, 0x97}, {10006, 0x98}, {1250, 0xC8}, {1251, 0xC9},
    {1254, 0xCA}, {1253, 0xCB},
};

// Writing, dBase IV family (versions 0x04, 0x05, 0x43, 0x63, 0x8B, 0x8C, 0x8E, 0xCB).
constexpr DriverEntry kDBase4Table[] = {
    {437, 0x1B}, {850, 0x37}, {852, 0x23}, {857, 0x88},  {860, 0x24},  {863, 0x1C},
    {865, 0x17}, {866, 0x26}, {867, 0x20}, {868, 0x8E},  {874, 0x50},  {932, 0x56},
    {936, 0x4D}, {949, 0x4E}, {950, 0x4F}, {1252, 0x57}, {1255, 0x85},
};

// Writing, every other flavour (FoxPro, Visual FoxPro, dBase III, Clipper).
constexpr DriverEntry kOtherTable[] = {
    {437, 0x01},   {620, 0x69},   {737, 0x6A},  {850, 0x02},  {852, 0x64},   {857, 0x6B},
    {861, 0x67},   {865, 0x66},   {866, 0x65},  {874, 0x7C},  {895, 0x68},   {932, 0x7B},
    {936, 0x7A},   {949, 0x79},   {950, 0x78},  {1250, 0xC8}, {1251, 0xC9},  {1252, 0x03},
    {1253, 0xCB},  {1254, 0xCA},  {1255, 0x7D}, {1256, 0x7E}, {10000, 0x04}, {10006, 0x98},
    {10007, 0x96}, {10029, 0x97},
};

}  // namespace

int CodePageOfDriver(uint8_t driver) {
  // Returns the first entry whose byte matches, e.g. 0x57 gives 1252.
  for (const DriverEntry& e : kReadTable)
    if (e.driver == driver) return e.codePage;
  // 0 means the byte is in no entry.
  return 0;
}

uint8_t DriverOfCodePage(int codePage, bool dBase4) {
  // The two write lists give different bytes for one code page: 437 is stored as 0x1B for dBase IV
  // and 0x01 otherwise.
  if (dBase4) {
    for (const DriverEntry& e : kDBase4Table)
      if (e.codePage == codePage) return e.driver;
  } else {
    for (const DriverEntry& e : kOtherTable)
      if (e.codePage == codePage) return e.driver;
  }
  // Also 0 when the code page exists only in the other list, e.g. 1250 with dBase4 set.
  return 0;
}

bool IsOemCodePage(int codePage) {
  switch (codePage) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
      return false;
    default:
      // E.g. 866 gives true; 1252 and 10000 give false.
      return codePage < 1250;
  }
}

}  // namespace orvane
