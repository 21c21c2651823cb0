#pragma once
// Language-driver byte (DBF header byte 29) <-> Windows code page.
//
// dBase, FoxPro and Clipper mark the code page of a table's text with one byte. Several bytes
// name the same code page (dBase IV and FoxPro numbered them differently), so writing uses one
// list for the dBase IV family and one for every other flavour.

#include <cstdint>

namespace orvane {

// The code page a language-driver byte names, or 0 when it names none.
int CodePageOfDriver(uint8_t driver);

// The byte to store for a code page; dBase4 selects the dBase IV list. 0 when not listed.
uint8_t DriverOfCodePage(int codePage, bool dBase4);

// Whether text in this code page is OEM text (DOS code pages) rather than ANSI text. False for
// 874, 932, 936, 949, 950 and every code page from 1250 up.
bool IsOemCodePage(int codePage);

}  // namespace orvane
