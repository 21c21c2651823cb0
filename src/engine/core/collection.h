#pragma once
// TxbCollection: the engine's list of object pointers that frees its items.
//
// The list owns its items by default: Remove, FreeAll and destruction hand each item to
// FreeItem, which deletes it. A registry that only refers to objects owned elsewhere (the
// open-file registry) either overrides FreeItem with a no-op or, simpler and also safe during
// destruction, constructs the base with ownsItems = false: a virtual call from the base
// destructor reaches TxbCollection::FreeItem, never the override, so the flag is what keeps a
// non-owning list from deleting items when it is destroyed.
//
// Delete(index) takes an item out of the list without freeing it. Items may be nullptr;
// FreeItem ignores those. Not copyable (the items would be owned twice).

#include <algorithm>
#include <cstddef>
#include <vector>

namespace orvane {

template <typename T>
class TxbCollection {
 public:
  explicit TxbCollection(bool ownsItems = true) : FOwnsItems(ownsItems) {}
  TxbCollection(const TxbCollection&) = delete;
  TxbCollection& operator=(const TxbCollection&) = delete;
  virtual ~TxbCollection() { FreeAll(); }

  // Appends item (ownership passes to the list when it owns its items); returns its index.
  size_t Add(T* item) {
    FItems.push_back(item);
    return FItems.size() - 1;
  }
  size_t Count() const { return FItems.size(); }
  // Requires index < Count(); raises std::out_of_range otherwise.
  T* Items(size_t index) const { return FItems.at(index); }
  T* operator[](size_t index) const { return FItems.at(index); }
  // Index of the first occurrence of item, or -1.
  long IndexOf(const T* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<long>(it - FItems.begin());
  }
  // Takes the first occurrence of item out of the list and frees it; nothing when absent.
  void Remove(T* item) {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end()) return;
    FItems.erase(it);
    FreeItem(item);
  }
  // Takes the item at index out of the list without freeing it. Requires index < Count();
  // raises std::out_of_range otherwise.
  void Delete(size_t index) {
    FItems.at(index);
    FItems.erase(FItems.begin() + static_cast<long>(index));
  }
  // Frees every item, then empties the list.
  void FreeAll() {
    std::vector<T*> items;
    items.swap(FItems);
    for (T* item : items) FreeItem(item);
  }

  typename std::vector<T*>::const_iterator begin() const { return FItems.begin(); }
  typename std::vector<T*>::const_iterator end() const { return FItems.end(); }

 protected:
  // Deletes item when the list owns its items and item is not nullptr.
  virtual void FreeItem(T* item) {
    if (FOwnsItems) delete item;
  }
  bool OwnsItems() const { return FOwnsItems; }

 private:
  std::vector<T*> FItems;
  bool FOwnsItems;
};

}  // namespace orvane
