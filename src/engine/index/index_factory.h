#pragma once
// Index files of every format, chosen by the extension of their name: what the table handler
// and the command-line tool call instead of naming a format class.
//
//   extension  class        kind
//   .CDX       TxbCDXFile   1 (compound)
//   .IDX       TxbCDXFile   2 (compact single)
//   .MDX       TxbMDXFile   3
//   .NDX       TxbNDXFile   4
//   .NTX       TxbNTXFile   5
//
// Opening raises what the format's constructor raises (errors of the file itself, key and FOR
// expressions that do not compile, "Only compact IDX-file supported"); a file that opened but
// is no index of its format answers IndexFileOpened false, the reason in IndexFileErrorText.

#include <memory>
#include <string>
#include <vector>

#include "engine/index/cdx_collation.h"
#include "engine/index/index_file.h"

namespace orvane {

class TxbExpUserLink;
class TxbFoxFile;

// The kind of an index file by the extension of path (any case); Other for any other.
TxbIndexKind IndexKindOfExtension(const std::string& path);

// Opens the index file at path for table, the format chosen by its extension (raises code
// 10001 "Unknown index type" for another). create: a missing file is created; an existing CDX
// or MDX is opened so that new tags join it, and CreateTag of an IDX, NTX or NDX writes its
// file anew. collation: of new CDX and IDX tags. password: the table's, when the table is
// encrypted (the index blocks are then encrypted too). Without create a missing file answers
// an object whose File() is nullptr.
std::unique_ptr<TxbIndexFile> OpenIndexFileByExtension(
    TxbFoxFile* table, const std::string& path, bool create, bool shared, bool readWrite,
    TxbCollation collation = TxbCollation::Machine, const std::string& password = std::string());

// Whether file has its file and read as an index of its format.
bool IndexFileOpened(const TxbIndexFile& file);
// Why it did not ("" when it did).
std::string IndexFileErrorText(const TxbIndexFile& file);

// Writes every tag's changed pages and headers, and the format's own header.
void FlushIndexFile(TxbIndexFile& file);

// A tag's definition as CreateTag takes it.
struct TxbIndexTagDefinition {
  std::string Name;
  std::string KeyExpr;
  std::string ForExpr;  // "" without a FOR condition
  bool Unique = false;
  bool Ascending = true;
  int Collation = 0;  // CDX and IDX tags: 1 MACHINE, 2 GENERAL, 3 RUSSIAN; 0 for the others
};

std::vector<TxbIndexTagDefinition> TagDefinitions(const TxbIndexFile& file);

// Refuses a new tag of an index file of kind that would be useless or renamed without a word,
// before anything is written: a name longer than a compound file's directory holds (CDX and MDX:
// 10), a key that does not compile (the compiler's error), a FOR condition that does not compile or
// does not give a logical value. Opening an existing tag is more lenient (a key that no longer
// compiles keeps the tag readable); this check is for tags being made.
// scope: the table's expression scope (the compiler's field names); oemText as the index's.
void CheckNewTag(TxbIndexKind kind, TxbExpUserLink* scope, bool oemText, const std::string& tagName,
                 const std::string& keyExpr, const std::string& forExpr);

// Creates a new index file at path in file's format over table and defines file's tags in it
// (the table handler builds the indexes of a packed table so). password as above.
void BuildIndexFileLike(const TxbIndexFile& file, TxbFoxFile& table, const std::string& path,
                        const std::string& password);

}  // namespace orvane
