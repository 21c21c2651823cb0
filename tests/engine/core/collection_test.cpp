/*
 * Tests who frees what in TxbCollection: an owning list deletes its items on Remove, FreeAll and
 * its own destruction, Delete takes one out without deleting it, and Registry, built with false
 * and with a FreeItem that does nothing, never deletes. Counted objects track how many are alive,
 * so each check is a count.
 */
#include "engine/core/collection.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvane {
namespace {

// Counts live instances so a test sees exactly which items were freed.
struct Counted {
  explicit Counted(int* liveCount) : Live(liveCount) { ++*Live; }
  ~Counted() { --*Live; }
  int* Live;
};

// A registry of objects owned elsewhere, as the open-file registry is.
class Registry : public TxbCollection<Counted> {
 public:
  Registry() : TxbCollection<Counted>(false) {}

 protected:
  void FreeItem(Counted*) override {}
};

TEST(TxbCollectionTest, OwningListFreesOnRemoveFreeAllAndDestruction) {
  int live = 0;
  {
    TxbCollection<Counted> list;
    Counted* first = new Counted(&live);
    Counted* second = new Counted(&live);
    list.Add(first);
    list.Add(second);
    // The null entry counts as an item, so three remain after second is removed.
    list.Add(nullptr);
    list.Add(new Counted(&live));
    EXPECT_EQ(3, live);
    EXPECT_EQ(1, list.IndexOf(second));

    list.Remove(second);
    EXPECT_EQ(2, live);
    EXPECT_EQ(3u, list.Count());
    EXPECT_EQ(-1, list.IndexOf(second));

    list.FreeAll();
    EXPECT_EQ(0, live);
    EXPECT_EQ(0u, list.Count());

    list.Add(new Counted(&live));
    list.Add(new Counted(&live));
  }
  EXPECT_EQ(0, live);
}

TEST(TxbCollectionTest, DeleteTakesAnItemOutWithoutFreeingIt) {
  int live = 0;
  auto kept = std::make_unique<Counted>(&live);
  {
    TxbCollection<Counted> list;
    list.Add(new Counted(&live));
    list.Add(kept.get());
    list.Delete(1);
    EXPECT_EQ(1u, list.Count());
    // Items past the end throws std::out_of_range.
    EXPECT_THROW(list.Items(1), std::out_of_range);
  }
  // kept survives because Delete did not free it; the list freed only the other item.
  EXPECT_EQ(1, live);
}

TEST(TxbCollectionTest, NonOwningRegistryNeverFreesItsItems) {
  int live = 0;
  std::vector<std::unique_ptr<Counted>> owned;
  for (int i = 0; i < 3; ++i) owned.push_back(std::make_unique<Counted>(&live));
  {
    Registry registry;
    for (auto& item : owned) registry.Add(item.get());
    // Remove, FreeAll and destruction all leave the items alive, even when added again.
    registry.Remove(owned[0].get());
    registry.FreeAll();
    for (auto& item : owned) registry.Add(item.get());
  }
  EXPECT_EQ(3, live);
}

}  // namespace
}  // namespace orvane
