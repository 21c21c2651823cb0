/*
 * Tests node kinds against the fixed bit sets, maps kinds to image groups, and builds a tree
 * node's full path from its own, its parent's or its grandparent's path and name.
 */
#include "viewer/node_data.h"

namespace orvane {

bool InSet(TNodeSet set, TNodeKind kind) {
  auto k = static_cast<unsigned>(kind);
  // Bit k of the set stands for kind k. Kinds of 16 or more would shift past the 16-bit set, so
  // they are in no set.
  return k < 16 && (static_cast<unsigned>(set) & (1u << k)) != 0;
}

int ImageGroupOf(TNodeKind kind) {
  switch (kind) {
    case TNodeKind::Folder:
      return 0;
    case TNodeKind::Container:
      return 1;
    case TNodeKind::Database:
    case TNodeKind::Alias:
      return 2;
    case TNodeKind::ConnectionTable:
    case TNodeKind::AliasTable:
    case TNodeKind::File:
      return 3;
    case TNodeKind::SecondTableList:
      return 4;
    case TNodeKind::SecondExtFile:
      return 5;
    case TNodeKind::Field:
      return 6;
    default:
      return 7;
  }
}

std::string NodeFullPath(const TNodeData& node, const TNodeData* parent,
                         const TNodeData* grandparent) {
  if (node.Kind == TNodeKind::Field || node.Kind == TNodeKind::None) return std::string();
  const TNodeData* source = &node;
  if (InSet(TNodeSet::PathFromParent, node.Kind)) {
    source = parent;
    if (node.Kind == TNodeKind::AliasTable && parent && parent->Kind == TNodeKind::Alias)
      source = grandparent;
  }
  // A missing parent or grandparent, or a source without a path, gives no path. Path "/data/" with
  // Name "a.dbf" gives "/data/a.dbf".
  if (!source || source->Path.empty()) return std::string();
  return source->Path + source->Name;
}

}  // namespace orvane
