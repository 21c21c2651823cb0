#pragma once
// What the data-source tree shows of a folder, without any widget: the second DBF extension
// rule, the known-file test, the extension exclusion list, the drive roots and the listing of
// one folder into node kinds and names.
//
// Listing order of a folder:
//   1. subfolders (kind 0), sorted by name without regard to case;
//   2. files of the known extensions (kind 7), group by group in the order .CDS .CSV .DBF .HTM
//      .TAB .XML, each group sorted by name; the .HTM group also holds the .HTML files;
//   3. the second DBF extension (kind 8): one extension, sorted by name; or, in all-files mode,
//      every file whose extension (with its point) is 2 to 4 characters long, is no secondary
//      index of the database engine (second and third characters "XG" or "YG") and is not in
//      the exclusion list, sorted by extension and then name. Known files appear here again
//      unless their extension is excluded.
// Extensions are compared without regard to case. Names starting with "." are hidden files on
// this system and are not listed. A folder that cannot be read lists nothing.
//
// Drives: the tree's root folder is a "drive root" when it is the file-system root, the user's
// home folder or the mount point of a mounted volume; such a root node is named by its whole
// path and has no path of its own, and Up level stops there.

#include <string>
#include <vector>

#include "viewer/node_data.h"

namespace orvane {

enum class TExt2Mode { None, Single, AllFiles };

struct TSecondExt {
  TExt2Mode Mode = TExt2Mode::None;
  std::string Ext;        // ".XYZ", upper case, in Single mode
  bool Rewrite = false;   // the setting held points: store Rewritten back
  std::string Rewritten;  // the setting without its points
};

// The rule for the setting DbfExt2, read afresh each time: upper-cased; "*.*" is all-files
// mode; "" and "~~~" mean none; otherwise every point is removed and the extension is "." and
// the rest.
TSecondExt SecondDbfExtension(const std::string& setting);

// The extension with its point ("" when there is none), as written.
std::string FileExtension(const std::string& fileName);
std::string UpperAscii(std::string text);
// Compares without regard to ASCII case.
bool SameTextNoCase(const std::string& a, const std::string& b);

// Dropped files and the command line: .CDS .CSV .DB .DBF .HTM .HTML .TAB .XML, the second
// extension, or anything in all-files mode.
bool IsKnownFile(const std::string& fileName, const TSecondExt& ext2);

// A file the xBase engine opens: ".DBF", the second extension, or, in all-files mode, any
// extension that belongs to no other source or database kind.
bool IsXBaseFile(const std::string& fileName, const TSecondExt& ext2);

// The lines of an extension list file ("OrvaneDBF.ext") that begin with ".", upper-cased and
// sorted; a missing file gives an empty list.
std::vector<std::string> LoadExtensionList(const std::string& path);

struct TListingOptions {
  TSecondExt Ext2;
  std::vector<std::string> Exclusions;  // upper-case extensions with their point
};

struct TListedEntry {
  TNodeKind Kind = TNodeKind::Folder;
  std::string Name;
};

// `folder` may end in '/' or not.
std::vector<TListedEntry> ListFolder(const std::string& folder, const TListingOptions& options);

// "/", the home folder and the mount points of mounted volumes (block devices), without final
// '/' except the root; each once.
std::vector<std::string> DriveRoots();

struct TRootNode {
  std::string Path;  // the folders above, with a final '/'; empty for a drive root
  std::string Name;  // the last component; the whole path for a drive root
};

// The root node for the tree's folder. `folder` is absolute; a final '/' is ignored.
TRootNode RootNodeFor(const std::string& folder, const std::vector<std::string>& drives);

// Removes a final '/' from paths longer than "/".
std::string WithoutFinalSlash(std::string path);
std::string WithFinalSlash(std::string path);
// The existing folder that `path` names when letter case is ignored (the folder history keeps
// folders in lower case); each component that does not exist as written is matched without
// regard to ASCII case. "" when there is none.
std::string ExistingFolderAnyCase(const std::string& path);

}  // namespace orvane
