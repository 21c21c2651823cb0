#pragma once
// TNodeData: what one node of the data-source tree stands for, and the fixed sets of node
// kinds that the tree's rules test. Plain C++; the tree widget (data_tree.h) owns one TNodeData
// per node and frees it with the node.
//
// Node kinds:
//   0 folder                      (tree root and folder listing)
//   1 folder-like container       reserved
//   2 database file (connection)  reserved
//   3 database alias              reserved
//   4 table of a connection       reserved
//   5 table of an alias database  reserved
//   6 second table list           reserved
//   7 data file of a known extension
//   8 file of the second DBF extension, or any file in all-files mode
//   9 field of the open table
//  10 no node (the value reported for an empty selection)
// Kinds 1 to 6 are reserved for database sources that no listing creates; the rules that
// mention them hold if such nodes are ever added.

#include <cstdint>
#include <string>

namespace orvane {

class TNodeItem;

enum class TNodeKind : uint8_t {
  Folder = 0,
  Container = 1,
  Database = 2,
  Alias = 3,
  ConnectionTable = 4,
  AliasTable = 5,
  SecondTableList = 6,
  File = 7,
  SecondExtFile = 8,
  Field = 9,
  None = 10,
};

// 16-bit sets over kinds 0..15; kinds above 15 are in no set.
enum class TNodeSet : uint16_t {
  Container = 0x0003,          // 0, 1: may have children before being opened
  Database = 0x000C,           // 2, 3: holds a connection
  TableOrFile = 0x01F0,        // 4..8: holds a data set, shows field children
  FolderOrDatabase = 0x000F,   // 0..3: Close closes everything
  Openable = 0x01FC,           // 2..8: Open applies
  ExpandOnSelection = 0x000E,  // 1, 2, 3
  PathFromParent = 0x0078,     // 3..6
  ConnectionTable = 0x0070,    // 4..6: on close the parent stays active
  FileKinds = 0x0180,          // 7, 8: opened by path
  AnyNode = 0x03FF,            // 0..9: can be dragged into the SQL editor
};

bool InSet(TNodeSet set, TNodeKind kind);
// Image group 0..7 of a kind: 0->0, 1->1, 2,3->2, 4,5,7->3, 6->4, 8->5, 9->6, other->7.
int ImageGroupOf(TNodeKind kind);
// The image index of a node: twice its group, plus 1 when the node is active (its source is
// open, or it is an expanded container).
inline int ImageIndexOf(int imageGroup, bool active) {
  return imageGroup * 2 + (active ? 1 : 0);
}

enum class THolderKind : uint8_t { Connection = 0, DataSet = 1, Nothing = 2 };

struct TNodeData {
  TNodeItem* Node = nullptr;  // back-reference; the node owns this object
  TNodeKind Kind = TNodeKind::None;
  int ImageGroup = 7;
  THolderKind HolderKind = THolderKind::Nothing;
  // Identity of the connection or data set the node is open in; compared, never dereferenced.
  const void* Holder = nullptr;
  std::string Path;  // folder of the node with a final '/' (a folder node: the folder holding it)
  std::string Name;  // caption: folder, file, table or field name
};

// The full path of a node: none ("") for kinds 9 and 10; kinds 3..6 take their parent's path
// and name (a kind 5 under a kind 3 node: the grandparent's); others their own path and name.
// A node without a path (a root node) has none.
std::string NodeFullPath(const TNodeData& node, const TNodeData* parent,
                         const TNodeData* grandparent);

}  // namespace orvane
