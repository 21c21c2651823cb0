/*
 * Table-driven checks that map each node kind to its image group and its membership in the node
 * sets, then check how NodeFullPath builds a path from a node and the two nodes passed after it.
 */
#include "viewer/node_data.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(NodeDataTest, KindSetsAndImageGroups) {
  struct TCase {
    TNodeKind Kind;
    int Group;
    bool Container, Openable, TableOrFile, FileKind;
  };
  // Each row gives a kind, its expected image group, and whether it belongs to Container,
  // Openable, TableOrFile and FileKinds.
  const TCase cases[] = {
      {TNodeKind::Folder, 0, true, false, false, false},
      {TNodeKind::Container, 1, true, false, false, false},
      {TNodeKind::Database, 2, false, true, false, false},
      {TNodeKind::Alias, 2, false, true, false, false},
      {TNodeKind::ConnectionTable, 3, false, true, true, false},
      {TNodeKind::AliasTable, 3, false, true, true, false},
      {TNodeKind::SecondTableList, 4, false, true, true, false},
      {TNodeKind::File, 3, false, true, true, true},
      {TNodeKind::SecondExtFile, 5, false, true, true, true},
      {TNodeKind::Field, 6, false, false, false, false},
      {TNodeKind::None, 7, false, false, false, false},
  };
  for (const TCase& row : cases) {
    // Tags each row's failures with the kind's number.
    SCOPED_TRACE(static_cast<int>(row.Kind));
    EXPECT_EQ(ImageGroupOf(row.Kind), row.Group);
    EXPECT_EQ(InSet(TNodeSet::Container, row.Kind), row.Container);
    EXPECT_EQ(InSet(TNodeSet::Openable, row.Kind), row.Openable);
    EXPECT_EQ(InSet(TNodeSet::TableOrFile, row.Kind), row.TableOrFile);
    EXPECT_EQ(InSet(TNodeSet::FileKinds, row.Kind), row.FileKind);
    // AnyNode should hold every listed kind except None.
    EXPECT_EQ(InSet(TNodeSet::AnyNode, row.Kind), row.Kind != TNodeKind::None);
  }
  // A number outside the listed kinds is not in AnyNode.
  EXPECT_FALSE(InSet(TNodeSet::AnyNode, static_cast<TNodeKind>(20)));
  // For group 3 these give 6 and 7, that is 2*3 and 2*3+1.
  EXPECT_EQ(ImageIndexOf(3, false), 6);
  EXPECT_EQ(ImageIndexOf(3, true), 7);
}

TEST(NodeDataTest, FullPathComesFromOwnOrParentNode) {
  TNodeData folder{nullptr, TNodeKind::Folder, 0, THolderKind::Nothing, nullptr, "/data/", "sub"};
  TNodeData file{nullptr, TNodeKind::File, 3, THolderKind::Nothing, nullptr, "/data/sub/", "a.dbf"};
  TNodeData field{nullptr, TNodeKind::Field, 6, THolderKind::Nothing, nullptr, "", "NAME"};
  TNodeData root{nullptr, TNodeKind::Folder, 0, THolderKind::Nothing, nullptr, "", "/"};
  TNodeData alias{nullptr, TNodeKind::Alias, 2, THolderKind::Nothing, nullptr, "/srv/", "db"};
  TNodeData aliasTable{nullptr, TNodeKind::AliasTable, 3, THolderKind::Nothing, nullptr, "", "t"};
  TNodeData table{nullptr, TNodeKind::ConnectionTable, 3, THolderKind::Nothing, nullptr, "", "t"};
  // A folder joins its directory and name, "/data/" + "sub"; a field gives "", and so does a root
  // whose directory is empty.
  EXPECT_EQ(NodeFullPath(folder, nullptr, nullptr), "/data/sub");
  EXPECT_EQ(NodeFullPath(file, &folder, nullptr), "/data/sub/a.dbf");
  EXPECT_EQ(NodeFullPath(field, &file, &folder), "");
  EXPECT_EQ(NodeFullPath(root, nullptr, nullptr), "");
  // A table node takes its path from the second argument, the file; an alias table takes it from
  // the third, the folder, not from the alias's "/srv/".
  EXPECT_EQ(NodeFullPath(table, &file, &folder), "/data/sub/a.dbf");
  EXPECT_EQ(NodeFullPath(aliasTable, &alias, &folder), "/data/sub");
}

}  // namespace
}  // namespace orvane
