// A set of pointers in one flat table (open addressing, linear probing).
//
// The Cos layer keeps every object it hands out and the tree walks remember
// every node they entered; both sets grow with the document. A node-based
// hash set allocates one node per member and reaches it through a second
// pointer, so each lookup in a large set costs two cache misses and each
// insert an allocation; here a member is one slot of a table that doubles
// when it is half full. Members are never removed one by one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

template <class T>
class PointerSet {
 public:
  // Adds the pointer (not null); false when it was a member already.
  bool insert(T* p) {
    if (2 * (size_ + 1) > slots_.size()) Grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = Home(p, mask);; i = (i + 1) & mask) {
      if (slots_[i] == p) return false;
      if (!slots_[i]) {
        slots_[i] = p;
        ++size_;
        return true;
      }
    }
  }

  bool contains(T* p) const {
    if (slots_.empty()) return false;
    size_t mask = slots_.size() - 1;
    for (size_t i = Home(p, mask); slots_[i]; i = (i + 1) & mask)
      if (slots_[i] == p) return true;
    return false;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Calls f with every member, in no particular order.
  template <class F>
  void each(F f) const {
    for (T* p : slots_)
      if (p) f(p);
  }

  void clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    size_ = 0;
  }

 private:
  // Fibonacci hashing: the low bits of a heap pointer are alignment, so the
  // multiplier's high bits pick the slot.
  static size_t Home(T* p, size_t mask) {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & mask;
  }

  void Grow() {
    std::vector<T*> old(slots_.empty() ? 16 : 2 * slots_.size(), nullptr);
    old.swap(slots_);
    size_t mask = slots_.size() - 1;
    for (T* p : old) {
      if (!p) continue;
      size_t i = Home(p, mask);
      while (slots_[i]) i = (i + 1) & mask;
      slots_[i] = p;
    }
  }

  std::vector<T*> slots_;
  size_t size_ = 0;
};

}  // namespace host
