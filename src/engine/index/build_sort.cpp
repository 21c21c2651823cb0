/*
 * Sorts index keys by encoding each one into a byte string whose order is the sort order (key
 * bytes, then the big-endian record number) and inserting the strings into a trie of pooled nodes.
 * Whenever the pool could overflow, the trie is written out as a sorted, prefix-compressed run of
 * pages. Retrieval merges all runs through a heap keyed by each run's current string. All AddKey
 * calls must come before the first NextKey, and the first key fixes the key kind and string length
 * for the whole sort. With two threads a worker inserts batches of strings while keys are added,
 * and later merges batches ahead of the reader.
 */
#include "engine/index/build_sort.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"

namespace orvane {

namespace {

// Multiples of 16, so they fit in the upper four bits of a node's Flags beside the packed byte
// count in the low three bits, and none is 0.
constexpr uint8_t kMarkRaw = 16;
constexpr uint8_t kMarkText = 32;
constexpr uint8_t kMarkFloat = 48;
constexpr uint8_t kMarkDate = 64;
constexpr int kRecNoBytes = 4;

std::atomic<int> gSortThreads{2};

uint8_t PackedByte(uint32_t packed, int j) {
  return static_cast<uint8_t>(packed >> (8 * j));
}

uint32_t PackBytes(const uint8_t* s, int count) {
  uint32_t packed = 0;
  for (int j = 0; j < count; ++j) packed |= static_cast<uint32_t>(s[j]) << (8 * j);
  return packed;
}

}  // namespace

void SetSortThreads(int threads) {
  gSortThreads = std::clamp(threads, 1, 2);
}

int SortThreads() {
  return gSortThreads;
}

// ---------------------------------------------------------------------------------------------
// TxbPageCollection

void TxbPageCollection::Append(uint8_t endMark, const uint8_t* bytes, int length, int shared) {
  // A record is its end mark, total length, count of fresh bytes, then those bytes; the shared
  // leading bytes are left out and rebuilt from the record read before it, even across a page
  // break.
  const int fresh = length - shared;
  if (FPages.empty() || FWritePos + 3 + fresh > kPageSize) {
    // A zero byte ends a page that has room left; no record starts with 0, as no end mark is 0.
    if (!FPages.empty() && FWritePos < kPageSize) FPages.back()[FWritePos] = 0;
    FPages.push_back(std::make_unique<uint8_t[]>(kPageSize));
    FWritePos = 0;
  }
  uint8_t* p = FPages.back().get() + FWritePos;
  p[0] = endMark;
  p[1] = static_cast<uint8_t>(length);
  p[2] = static_cast<uint8_t>(fresh);
  std::memcpy(p + 3, bytes + shared, static_cast<size_t>(fresh));
  FWritePos += 3 + fresh;
}

bool TxbPageCollection::ReadRecord() {
  if (FPos < 0) return false;
  while (FPos >= kPageSize || FPages[static_cast<size_t>(FPage)][static_cast<size_t>(FPos)] == 0) {
    ++FPage;
    FPos = 0;
    if (static_cast<size_t>(FPage) >= FPages.size()) {
      FPos = -1;
      return false;
    }
  }
  const uint8_t* p = FPages[static_cast<size_t>(FPage)].get() + FPos;
  const int total = p[1];
  const int fresh = p[2];
  FHeadMark = p[0];
  // FHead still holds the previous record, so only the tail is overwritten: after "abcd", a record
  // of total 4 with fresh "e" gives "abce".
  std::memcpy(FHead + (total - fresh), p + 3, static_cast<size_t>(fresh));
  FHeadLength = total;
  FPos += 3 + fresh;
  return true;
}

bool TxbPageCollection::Rewind() {
  FPage = 0;
  FHeadLength = 0;
  if (FPages.empty()) {
    FPos = -1;
    return false;
  }
  // Append writes a terminator only when it opens a new page, so the last page is closed here
  // before reading.
  if (FWritePos < kPageSize) FPages.back()[FWritePos] = 0;
  FPos = 0;
  return ReadRecord();
}

bool TxbPageCollection::Advance() {
  return ReadRecord();
}

// ---------------------------------------------------------------------------------------------
// TxbSort

TxbSort::TxbSort(int maxKeyLength, const uint8_t* weights, bool ascending, bool unique)
    : FMaxKeyLength(maxKeyLength),
      FWeights(weights),
      FAscending(ascending),
      FUnique(unique),
      FThreads(SortThreads()) {
  if (maxKeyLength > kMaxSortKeyLength) RaiseTableMsg(TxbMsg::SortKeyTooLong);
  if (FMaxKeyLength < 0) FMaxKeyLength = 0;
  // The 16 spare bytes cover the 8 float bytes plus 4 record bytes even when FMaxKeyLength is 0.
  FScratch.resize(static_cast<size_t>(FMaxKeyLength) + 16);
  FBlocks.push_back(std::make_unique<TxbNode[]>(kNodesPerBlock));
}

TxbSort::~TxbSort() = default;

int TxbSort::Encode(const TxbVariant& cell, uint32_t recNo, uint8_t* out, uint8_t& endMark) {
  int length = 0;
  switch (cell.Kind()) {
    case TxbVariantKind::Text:
    case TxbVariantKind::Raw: {
      endMark = cell.Kind() == TxbVariantKind::Text ? kMarkText : kMarkRaw;
      int n = cell.Length();
      const uint8_t* data = cell.Data();
      if (endMark == kMarkText)
        while (n > 0 && data[n - 1] == ' ') --n;
      if (n > FMaxKeyLength) RaiseTableMsg(TxbMsg::SortKeyTooLong);
      if (n > 0) std::memcpy(out, data, static_cast<size_t>(n));
      // Zero padding and the length byte keep every text or raw string equally long; where the
      // padding ties with zeros of a longer key, the smaller length byte puts the shorter key
      // first.
      std::memset(out + n, 0, static_cast<size_t>(FMaxKeyLength - n));
      out[FMaxKeyLength] = static_cast<uint8_t>(n);
      length = FMaxKeyLength + 1;
      break;
    }
    case TxbVariantKind::Float: {
      endMark = kMarkFloat;
      double value = cell.AsFloat();
      if (value == 0) value = 0;  // -0 sorts as 0
      uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      // Negatives have every bit inverted and positives gain the sign bit, so unsigned big-endian
      // order matches numeric order: -1.0 becomes 0x400F..., 1.0 becomes 0xBFF0....
      bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
      PutBE32(out, static_cast<uint32_t>(bits >> 32));
      PutBE32(out + 4, static_cast<uint32_t>(bits));
      length = 8;
      break;
    }
    case TxbVariantKind::Date:
      endMark = kMarkDate;
      // Flipping the sign bit orders signed day numbers as unsigned bytes: -1 becomes 0x7FFFFFFF,
      // 0 becomes 0x80000000.
      PutBE32(out, static_cast<uint32_t>(cell.AsDate()) ^ 0x80000000u);
      length = 4;
      break;
    default:
      RaiseTableMsg(TxbMsg::SortVariantType);
  }
  // Every later key must have the first key's kind; text and raw count as different kinds.
  if (FKind != 0 && FKind != endMark) RaiseTableMsg(TxbMsg::SortVariantType);
  // The record number suffix orders equal keys by record and makes strings distinct unless one key
  // is added twice for the same record.
  PutBE32(out + length, recNo);
  return length + kRecNoBytes;
}

void TxbSort::Decode(const uint8_t* bytes, int length, uint8_t endMark, TxbVariant& cell,
                     uint32_t& recNo) const {
  recNo = GetBE32(bytes + length - kRecNoBytes);
  switch (endMark) {
    case kMarkText:
    case kMarkRaw: {
      const int n = std::min<int>(bytes[FMaxKeyLength], FMaxKeyLength);
      if (endMark == kMarkText)
        cell.SetText(
            std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)));
      else
        cell.SetRaw(bytes, n);
      break;
    }
    case kMarkFloat: {
      uint64_t bits = (static_cast<uint64_t>(GetBE32(bytes)) << 32) | GetBE32(bytes + 4);
      // Reverses the float transform: a set top bit marks a value that was positive, so only that
      // bit is cleared; otherwise every bit is inverted back.
      bits = (bits >> 63) != 0 ? bits & ~(uint64_t{1} << 63) : ~bits;
      double value;
      std::memcpy(&value, &bits, sizeof value);
      cell.SetFloat(value);
      break;
    }
    default:
      cell.SetDate(static_cast<int32_t>(GetBE32(bytes) ^ 0x80000000u));
      break;
  }
}

void TxbSort::AddKey(const TxbVariant& cell, uint32_t recNo) {
  if (!FAccepting) RaiseTableMsg(TxbMsg::SortKeysAfterRetrieval);
  uint8_t endMark = 0;
  const int length = Encode(cell, recNo, FScratch.data(), endMark);
  // The first key fixes the kind, the string length used as stride for batches and merged output,
  // and FTextLength, the span where byte weights apply (the key bytes of text keys only).
  if (FKind == 0) {
    FKind = endMark;
    FTextLength = endMark == kMarkText ? FMaxKeyLength : 0;
    FStride = length;
  }
  ++FKeyCount;
  if (FThreads < 2) {
    InsertKey(FScratch.data(), length);
    return;
  }
  FFill.insert(FFill.end(), FScratch.data(), FScratch.data() + length);
  if (FFill.size() >= kBatchBytes) HandOver();
}

// Writes the trie out as a run first when the pool could not take a worst-case insertion, so node
// ids stay within the allocated blocks.
void TxbSort::InsertKey(const uint8_t* s, int length) {
  // Each insertion needs at most one node per byte (plus one split and one unpack).
  if (FNodeCount + static_cast<uint32_t>(length) + 2 >
      static_cast<uint32_t>(kMaxBlocks) * kNodesPerBlock)
    WriteRun();
  Insert(s, length, FKind);
}

void TxbSort::InsertBatch(const std::vector<uint8_t>& batch) {
  const size_t stride = static_cast<size_t>(FStride);
  for (size_t at = 0; at + stride <= batch.size(); at += stride) InsertKey(&batch[at], FStride);
}

// The collected batch goes to the worker once it has finished the one before.
void TxbSort::HandOver() {
  // Waiting first keeps the worker off FBatch while it is swapped; the swap hands over the full
  // batch and reuses the old one's storage as FFill.
  FWorker.Wait();
  std::swap(FFill, FBatch);
  FFill.clear();
  FWorker.Post([this] { InsertBatch(FBatch); });
}

// Every key added so far in the trie or its runs, the worker idle.
void TxbSort::InsertCollected() {
  FWorker.Wait();
  InsertBatch(FFill);
  FFill.clear();
}

size_t TxbSort::RunCount() {
  if (FAccepting) InsertCollected();
  return FRuns.size();
}

bool TxbSort::Before(uint8_t a, uint8_t b, int position) const {
  // Weights decide only within the text key bytes and only when they differ; equal weights fall
  // back to the raw byte, and descending order reverses both.
  if (FWeights != nullptr && position < FTextLength && FWeights[a] != FWeights[b])
    return FAscending ? FWeights[a] < FWeights[b] : FWeights[a] > FWeights[b];
  return FAscending ? a < b : a > b;
}

uint32_t TxbSort::NewNode() {
  const uint32_t index = FNodeCount;
  const size_t block = index / kNodesPerBlock;
  if (block >= FBlocks.size()) FBlocks.push_back(std::make_unique<TxbNode[]>(kNodesPerBlock));
  FBlocks[block][index % kNodesPerBlock] = TxbNode{};
  return ++FNodeCount;
}

// Builds the chain for s[from, length) and returns its first node, which the caller links in
// before next. A node packs up to four following bytes in Next only where Next is no sibling link:
// with length 12, from 0 and next 0 this makes s0 with s1-s4, s5 with s6-s9, s10 with s11. Each
// node becomes an FPath step for the next key to resume at.
uint32_t TxbSort::AppendTail(const uint8_t* s, int from, int length, uint32_t next, uint8_t endMark,
                             uint32_t* listHead) {
  const uint32_t first = NewNode();
  uint32_t current = first;
  Node(first).Byte = s[from];
  Node(first).Next = next;
  FPath.push_back({listHead, first, from});
  int pos = from + 1;
  // Only the last node of a sibling list may hold further bytes in its Next field.
  if (next == 0) {
    const int count = std::min(4, length - pos);
    Node(first).Next = PackBytes(s + pos, count);
    Node(first).Flags = static_cast<uint8_t>(count);
    pos += count;
  }
  while (pos < length) {
    const uint32_t child = NewNode();
    Node(current).Child = child;
    FPath.push_back({&Node(current).Child, child, pos});
    TxbNode& node = Node(child);
    node.Byte = s[pos++];
    const int count = std::min(4, length - pos);
    node.Next = PackBytes(s + pos, count);
    node.Flags = static_cast<uint8_t>(count);
    pos += count;
    current = child;
  }
  Node(current).Flags |= endMark;
  return first;
}

// Keeps the first keep packed bytes in node and moves the rest into a new only child that takes
// over node's child and end mark: with four packed bytes and keep 1, node keeps b0 and the child
// holds b1 with b2 and b3 packed.
void TxbSort::SplitPacked(TxbNode& node, int keep) {
  const int count = node.Flags & 7;
  const uint32_t packed = node.Next;
  const uint32_t id = NewNode();
  TxbNode& moved = Node(id);
  moved.Byte = PackedByte(packed, keep);
  uint32_t rest = 0;
  for (int j = keep + 1; j < count; ++j)
    rest |= static_cast<uint32_t>(PackedByte(packed, j)) << (8 * (j - keep - 1));
  moved.Next = rest;
  moved.Flags = static_cast<uint8_t>((count - keep - 1) | (node.Flags & 0xF0));
  moved.Child = node.Child;
  node.Child = id;
  node.Flags = static_cast<uint8_t>(keep);
  node.Next = keep == 0 ? 0 : packed & ((uint32_t{1} << (8 * keep)) - 1);
}

void TxbSort::Unpack(TxbNode& node) {
  SplitPacked(node, 0);
}

void TxbSort::Insert(const uint8_t* s, int length, uint8_t endMark) {
  int prefix = 0;
  // Bytes shared with the previous string; its FPath steps starting at or before that point lie on
  // this string's path too.
  if (FPreviousLength == length)
    while (prefix < length && s[prefix] == FPrevious[static_cast<size_t>(prefix)]) ++prefix;
  FPrevious.assign(s, s + length);
  FPreviousLength = length;
  size_t keep = 0;
  while (keep < FPath.size() && FPath[keep].Start <= prefix) ++keep;
  uint32_t* ref = &FRoot.Child;
  uint32_t hint = 0;
  int i = 0;
  // Resumes in the list of the deepest shared step, its node as hint, instead of walking from the
  // root: steps at 0, 5 and 10 with a first difference at 7 resume at the step of position 5.
  if (keep > 0) {
    const TxbPathStep step = FPath[keep - 1];
    ref = step.ListHead;
    i = step.Start;
    hint = step.Node;
  }
  FPath.resize(keep > 0 ? keep - 1 : 0);
  while (i < length) {
    uint32_t* link = ref;
    uint32_t id = *ref;
    // The previous key's node of this list: the new byte is at or after it.
    if (hint != 0 && !Before(s[i], Node(hint).Byte, i)) id = hint;
    hint = 0;
    while (id != 0) {
      TxbNode& node = Node(id);
      if (node.Byte == s[i] || Before(s[i], node.Byte, i)) break;
      // Next is followed as a sibling link here, so packed bytes first move into a child.
      if ((node.Flags & 7) != 0) Unpack(node);
      link = &node.Next;
      id = node.Next;
    }
    // No node holds s[i]: the rest of the string becomes a new chain placed before id, or at the
    // list's end.
    if (id == 0 || Node(id).Byte != s[i]) {
      *link = AppendTail(s, i, length, id, endMark, ref);
      return;
    }
    TxbNode& node = Node(id);
    FPath.push_back({ref, id, i});
    const int packed = node.Flags & 7;
    int j = 0;
    while (j < packed && i + 1 + j < length && PackedByte(node.Next, j) == s[i + 1 + j]) ++j;
    if (j < packed) {
      if (i + 1 + j >= length) return;  // cannot happen: all sort strings are equally long
      SplitPacked(node, j);
    }
    i += 1 + j;
    ref = &node.Child;
    if (*ref == 0 && i < length) {
      *ref = AppendTail(s, i, length, 0, endMark, ref);
      return;
    }
  }
  // The whole string exists already (the same key and record number twice): kept once.
}

// Walks the trie depth first, pushing a node's sibling before its child so the child comes out
// first; leaf strings are thus emitted in sort order as one run, and the trie is then emptied.
void TxbSort::WriteRun() {
  if (FNodeCount == 0) return;
  auto run = std::make_unique<TxbPageCollection>();
  uint8_t path[256];
  uint8_t previous[256];
  int previousLength = 0;
  struct TxbFrame {
    uint32_t Id;
    int Depth;
  };
  std::vector<TxbFrame> stack;
  stack.push_back({FRoot.Child, 0});
  while (!stack.empty()) {
    const TxbFrame frame = stack.back();
    stack.pop_back();
    if (frame.Id == 0) continue;
    const TxbNode& node = Node(frame.Id);
    const int packed = node.Flags & 7;
    int depth = frame.Depth;
    path[depth++] = node.Byte;
    for (int j = 0; j < packed; ++j) path[depth++] = PackedByte(node.Next, j);
    // Only a node without packed bytes can have a sibling in Next.
    if (packed == 0 && node.Next != 0) stack.push_back({node.Next, frame.Depth});
    if (node.Child != 0) {
      stack.push_back({node.Child, depth});
      continue;
    }
    int shared = 0;
    const int limit = std::min(depth, previousLength);
    while (shared < limit && path[shared] == previous[shared]) ++shared;
    run->Append(static_cast<uint8_t>(node.Flags & 0xF0), path, depth, shared);
    std::memcpy(previous + shared, path + shared, static_cast<size_t>(depth - shared));
    previousLength = depth;
  }
  FRuns.push_back(std::move(run));
  FRoot = TxbNode{};
  FNodeCount = 0;
  FPath.clear();
  FPreviousLength = 0;
}

// Orders whole strings as Before orders bytes but always ascending, HeapBefore applying the
// direction; with equal common parts the shorter string is first.
int TxbSort::CompareStrings(const uint8_t* a, int aLength, const uint8_t* b, int bLength) const {
  const int common = std::min(aLength, bLength);
  if (FWeights == nullptr || FTextLength == 0) {
    const int c = std::memcmp(a, b, static_cast<size_t>(common));
    if (c != 0) return c;
  } else {
    for (int i = 0; i < common; ++i) {
      if (a[i] == b[i]) continue;
      if (i < FTextLength && FWeights[a[i]] != FWeights[b[i]])
        return FWeights[a[i]] < FWeights[b[i]] ? -1 : 1;
      return a[i] < b[i] ? -1 : 1;
    }
  }
  return aLength - bLength;
}

bool TxbSort::HeapBefore(size_t a, size_t b) const {
  const TxbPageCollection& ra = *FRuns[a];
  const TxbPageCollection& rb = *FRuns[b];
  const int c = CompareStrings(ra.Head(), ra.HeadLength(), rb.Head(), rb.HeadLength());
  return FAscending ? c < 0 : c > 0;
}

void TxbSort::SiftDown(size_t i) {
  const size_t n = FHeap.size();
  while (true) {
    size_t best = i;
    const size_t left = 2 * i + 1;
    const size_t right = left + 1;
    if (left < n && HeapBefore(FHeap[left], FHeap[best])) best = left;
    if (right < n && HeapBefore(FHeap[right], FHeap[best])) best = right;
    if (best == i) return;
    std::swap(FHeap[i], FHeap[best]);
    i = best;
  }
}

// Collected strings are inserted, accepting ends, the last trie becomes a run and node blocks are
// freed before each non-empty run is rewound into the heap.
void TxbSort::StartRetrieval() {
  InsertCollected();
  FAccepting = false;
  WriteRun();
  FBlocks.clear();
  FHeap.clear();
  for (size_t i = 0; i < FRuns.size(); ++i)
    if (FRuns[i]->Rewind()) FHeap.push_back(i);
  for (size_t i = FHeap.size() / 2; i-- > 0;) SiftDown(i);
  // A sort that kept the worker busy while accepting merges there too.
  FMergePiped = FWorker.Started();
  if (FMergePiped) FWorker.Post([this] { MergeBatch(FBatch); });
}

// Fills out with the next merged sort strings (empty when all were taken).
void TxbSort::MergeBatch(std::vector<uint8_t>& out) {
  out.clear();
  const uint8_t* bytes = nullptr;
  int length = 0;
  uint8_t endMark = 0;
  while (out.size() < kBatchBytes && TakeNext(bytes, length, endMark))
    out.insert(out.end(), bytes, bytes + length);
}

// The next merged sort string from the worker's batches; the next batch is merged meanwhile.
bool TxbSort::NextMerged(const uint8_t*& bytes, int& length, uint8_t& endMark) {
  // Double buffering: once FMerged is used up, the worker's finished batch is swapped in and the
  // next merge started before reading.
  if (FMergedPos >= FMerged.size()) {
    if (FMergeDone) return false;
    FWorker.Wait();
    std::swap(FMerged, FBatch);
    FMergedPos = 0;
    if (FMerged.empty()) {
      FMergeDone = true;
      return false;
    }
    FWorker.Post([this] { MergeBatch(FBatch); });
  }
  bytes = &FMerged[FMergedPos];
  length = FStride;
  endMark = FKind;
  FMergedPos += static_cast<size_t>(FStride);
  return true;
}

bool TxbSort::TakeNext(const uint8_t*& bytes, int& length, uint8_t& endMark) {
  if (FHeap.empty()) return false;
  TxbPageCollection& run = *FRuns[FHeap[0]];
  length = run.HeadLength();
  endMark = run.HeadMark();
  // Copied out because Advance overwrites the run's head.
  std::memcpy(FScratch.data(), run.Head(), static_cast<size_t>(length));
  bytes = FScratch.data();
  if (!run.Advance()) {
    FHeap[0] = FHeap.back();
    FHeap.pop_back();
  }
  if (!FHeap.empty()) SiftDown(0);
  return true;
}

bool TxbSort::NextKey(TxbVariant& cell, uint32_t& recNo) {
  if (FAccepting) {
    // With no keys, accepting ends without building runs or starting a merge.
    if (FKeyCount == 0) {
      FAccepting = false;
      return false;
    }
    StartRetrieval();
  }
  const uint8_t* bytes = nullptr;
  int length = 0;
  uint8_t endMark = 0;
  while (FMergePiped ? NextMerged(bytes, length, endMark) : TakeNext(bytes, length, endMark)) {
    if (FUnique) {
      // Key bytes without the record number are compared with the last key returned, so only the
      // first string of each key in merge order is decoded; bytes of equal weight but different
      // value count as different keys.
      const size_t keyLength = static_cast<size_t>(length - kRecNoBytes);
      if (FHaveLast && FLastKey.size() == keyLength &&
          std::memcmp(FLastKey.data(), bytes, keyLength) == 0)
        continue;
      FLastKey.assign(bytes, bytes + keyLength);
      FHaveLast = true;
    }
    Decode(bytes, length, endMark, cell, recNo);
    return true;
  }
  return false;
}

}  // namespace orvane
