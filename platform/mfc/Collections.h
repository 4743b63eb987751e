// The class library's collection classes on Linux: CArray, CList and CMap,
// and the named arrays, lists and maps built on them.
//
// Errors: an index or position out of range, or reading the head or tail of
// an empty list, throws std::out_of_range in every build (the class library
// only asserts in debug builds and otherwise corrupts memory). A null
// POSITION where an element is required throws std::invalid_argument.
//
// Unlike the class library, the collections can be copied (deep copies);
// code written for the class library never relies on them being
// non-copyable.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/CString.h"
#include "base/WinTypes.h"

class CObject;

// An opaque place in a CList or CMap.
struct __POSITION {};
typedef __POSITION* POSITION;
#ifndef BEFORE_START_POSITION
#define BEFORE_START_POSITION ((POSITION)-1L)
#endif

// ---- element helpers --------------------------------------------------------
// The class library lets a program specialize these for its own key types;
// the defaults use operator== and std::hash, and fall back to the bytes of a
// plain struct (such as a two-word handle) that has neither.

template <class TYPE, class ARG_TYPE>
inline BOOL CompareElements(const TYPE* element1, const ARG_TYPE* element2) {
  if constexpr (requires { bool(*element1 == *element2); }) {
    return *element1 == *element2;
  } else {
    static_assert(std::is_same_v<TYPE, ARG_TYPE> && std::has_unique_object_representations_v<TYPE>,
                  "CompareElements needs operator== or a plain struct");
    return std::memcmp(element1, element2, sizeof(TYPE)) == 0;
  }
}

template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  using K = std::remove_cvref_t<ARG_KEY>;
  if constexpr (requires { std::hash<K>()(key); }) {
    return static_cast<UINT>(std::hash<K>()(key));
  } else {
    static_assert(std::has_unique_object_representations_v<K>, "HashKey needs std::hash or a plain struct");
    return static_cast<UINT>(
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&key), sizeof(K))));
  }
}

// Text keys passed as pointers hash their text, not the pointer.
template <>
inline UINT HashKey<const char*>(const char* key) {
  return static_cast<UINT>(std::hash<std::string_view>()(key ? std::string_view(key) : std::string_view()));
}
template <>
inline UINT HashKey<const char16_t*>(const char16_t* key) {
  return static_cast<UINT>(std::hash<std::u16string_view>()(key ? std::u16string_view(key) : std::u16string_view()));
}

// ---- CArray -----------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  CArray() = default;
  CArray(std::initializer_list<TYPE> items) : m_data(items) {}
  virtual ~CArray() = default;
  CArray(const CArray&) = default;
  CArray(CArray&&) noexcept = default;
  CArray& operator=(const CArray&) = default;
  CArray& operator=(CArray&&) noexcept = default;

  INT_PTR GetSize() const noexcept { return INT_PTR(m_data.size()); }
  INT_PTR GetCount() const noexcept { return INT_PTR(m_data.size()); }
  INT_PTR GetUpperBound() const noexcept { return INT_PTR(m_data.size()) - 1; }
  bool IsEmpty() const noexcept { return m_data.empty(); }
  // New elements are value-initialized (zero for numbers and pointers).
  // The growth step is the standard library's concern.
  void SetSize(INT_PTR newSize, INT_PTR /*growBy*/ = -1) {
    if (newSize < 0) throw std::out_of_range("CArray::SetSize negative size");
    m_data.resize(size_t(newSize));
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  // Room for at least this many elements in all, made at once: an array
  // grown one element at a time to a known size otherwise moves them all
  // again at each growth step. Room is at least doubled when it grows, so
  // that calls for a few more each time stay linear.
  void Reserve(INT_PTR count) {
    if (count > 0 && size_t(count) > m_data.capacity()) m_data.reserve(std::max(size_t(count), m_data.capacity() * 2));
  }
  void RemoveAll() noexcept { m_data.clear(); }

  const TYPE& GetAt(INT_PTR index) const { return m_data[Check(index)]; }
  TYPE& GetAt(INT_PTR index) { return m_data[Check(index)]; }
  void SetAt(INT_PTR index, ARG_TYPE element) { m_data[Check(index)] = element; }
  TYPE& ElementAt(INT_PTR index) { return m_data[Check(index)]; }
  const TYPE& ElementAt(INT_PTR index) const { return m_data[Check(index)]; }
  TYPE& operator[](INT_PTR index) { return m_data[Check(index)]; }
  const TYPE& operator[](INT_PTR index) const { return m_data[Check(index)]; }
  TYPE* GetData() noexcept { return m_data.empty() ? nullptr : m_data.data(); }
  const TYPE* GetData() const noexcept { return m_data.empty() ? nullptr : m_data.data(); }

  void SetAtGrow(INT_PTR index, ARG_TYPE element) {
    if (index < 0) throw std::out_of_range("CArray::SetAtGrow negative index");
    TYPE copy(element);  // the element may live in this array
    if (size_t(index) >= m_data.size()) m_data.resize(size_t(index) + 1);
    m_data[size_t(index)] = std::move(copy);
  }
  INT_PTR Add(ARG_TYPE element) {
    m_data.push_back(element);
    return INT_PTR(m_data.size()) - 1;
  }
  INT_PTR Append(const CArray& src) {
    INT_PTR old = GetSize();
    if (&src == this) {
      std::vector<TYPE> copy(m_data);
      m_data.insert(m_data.end(), copy.begin(), copy.end());
    } else {
      m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
    }
    return old;
  }
  void Copy(const CArray& src) {
    if (&src != this) m_data = src.m_data;
  }
  // Inserting at or past the end first grows the array to `index`.
  void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
    if (index < 0 || count < 0) throw std::out_of_range("CArray::InsertAt negative index or count");
    TYPE copy(element);
    if (size_t(index) > m_data.size()) m_data.resize(size_t(index));
    m_data.insert(m_data.begin() + index, size_t(count), copy);
  }
  void InsertAt(INT_PTR startIndex, const CArray* newArray) {
    if (startIndex < 0 || !newArray) throw std::out_of_range("CArray::InsertAt negative index or no array");
    std::vector<TYPE> copy(newArray->m_data);
    if (size_t(startIndex) > m_data.size()) m_data.resize(size_t(startIndex));
    m_data.insert(m_data.begin() + startIndex, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    if (index < 0 || count < 0 || size_t(index) + size_t(count) > m_data.size())
      throw std::out_of_range("CArray::RemoveAt out of range");
    m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
  }

  // Not in the class library: range-based for.
  auto begin() noexcept { return m_data.begin(); }
  auto end() noexcept { return m_data.end(); }
  auto begin() const noexcept { return m_data.begin(); }
  auto end() const noexcept { return m_data.end(); }

 private:
  size_t Check(INT_PTR index) const {
    if (index < 0 || size_t(index) >= m_data.size()) throw std::out_of_range("CArray index out of range");
    return size_t(index);
  }

  std::vector<TYPE> m_data;
};

class CStringArray : public CArray<CString, const CString&> {
 public:
  using CArray::CArray;
};
// Not in the class library: the plug-in keeps wide texts in its string
// collections (the class library's Unicode build), while CString is narrow
// here; these are the wide counterparts.
class CStringArrayW : public CArray<CStringW, const CStringW&> {
 public:
  using CArray::CArray;
};
class CByteArray : public CArray<BYTE, BYTE> {
 public:
  using CArray::CArray;
};
class CWordArray : public CArray<WORD, WORD> {
 public:
  using CArray::CArray;
};
class CDWordArray : public CArray<DWORD, DWORD> {
 public:
  using CArray::CArray;
};
class CUIntArray : public CArray<UINT, UINT> {
 public:
  using CArray::CArray;
};
class CPtrArray : public CArray<void*, void*> {
 public:
  using CArray::CArray;
};
class CObArray : public CArray<CObject*, CObject*> {
 public:
  using CArray::CArray;
};

// An array of typed pointers over CPtrArray or CObArray. Elements are read
// and written through the base's pointer slots, as the class library does.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
  using Slot = std::remove_reference_t<decltype(std::declval<BASE_CLASS&>().ElementAt(0))>;
  static_assert(std::is_pointer_v<TYPE> && sizeof(TYPE) == sizeof(Slot));

 public:
  using BASE_CLASS::BASE_CLASS;

  TYPE GetAt(INT_PTR index) const { return static_cast<TYPE>(BASE_CLASS::GetAt(index)); }
  TYPE& ElementAt(INT_PTR index) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(index)); }
  void SetAt(INT_PTR index, TYPE ptr) { BASE_CLASS::SetAt(index, ptr); }
  void SetAtGrow(INT_PTR index, TYPE ptr) { BASE_CLASS::SetAtGrow(index, ptr); }
  INT_PTR Add(TYPE ptr) { return BASE_CLASS::Add(ptr); }
  INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
  void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
  void InsertAt(INT_PTR index, TYPE ptr, INT_PTR count = 1) { BASE_CLASS::InsertAt(index, ptr, count); }
  void InsertAt(INT_PTR startIndex, CTypedPtrArray* newArray) { BASE_CLASS::InsertAt(startIndex, newArray); }
  TYPE& operator[](INT_PTR index) { return ElementAt(index); }
  TYPE operator[](INT_PTR index) const { return GetAt(index); }
  TYPE* GetData() noexcept { return reinterpret_cast<TYPE*>(BASE_CLASS::GetData()); }
  const TYPE* GetData() const noexcept { return reinterpret_cast<const TYPE*>(BASE_CLASS::GetData()); }
};

// ---- CList ------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

 public:
  // The block size of the class library's node allocator has no meaning here.
  explicit CList(INT_PTR /*blockSize*/ = 10) {}
  CList(const CList& other) { AddTail(const_cast<CList*>(&other)); }
  CList& operator=(const CList& other) {
    if (&other != this) {
      CList copy(other);
      Swap(copy);
    }
    return *this;
  }
  CList(CList&& other) noexcept { Swap(other); }
  CList& operator=(CList&& other) noexcept {
    Swap(other);
    return *this;
  }
  virtual ~CList() { RemoveAll(); }

  INT_PTR GetCount() const noexcept { return m_count; }
  INT_PTR GetSize() const noexcept { return m_count; }
  bool IsEmpty() const noexcept { return m_count == 0; }

  TYPE& GetHead() { return NonEmpty(m_head)->data; }
  const TYPE& GetHead() const { return NonEmpty(m_head)->data; }
  TYPE& GetTail() { return NonEmpty(m_tail)->data; }
  const TYPE& GetTail() const { return NonEmpty(m_tail)->data; }

  POSITION AddHead(ARG_TYPE element) { return InsertNode(nullptr, m_head, element); }
  POSITION AddTail(ARG_TYPE element) { return InsertNode(m_tail, nullptr, element); }
  void AddHead(CList* newList) {
    // Walking backwards keeps the order and allows newList == this.
    INT_PTR n = newList->GetCount();
    POSITION pos = newList->GetTailPosition();
    for (INT_PTR i = 0; i < n; ++i) AddHead(newList->GetPrev(pos));
  }
  void AddTail(CList* newList) {
    INT_PTR n = newList->GetCount();
    POSITION pos = newList->GetHeadPosition();
    for (INT_PTR i = 0; i < n; ++i) AddTail(newList->GetNext(pos));
  }

  TYPE RemoveHead() {
    CNode* node = NonEmpty(m_head);
    TYPE value(std::move(node->data));
    FreeNode(node);
    return value;
  }
  TYPE RemoveTail() {
    CNode* node = NonEmpty(m_tail);
    TYPE value(std::move(node->data));
    FreeNode(node);
    return value;
  }
  void RemoveAll() noexcept {
    while (m_head) FreeNode(m_head);
  }

  POSITION GetHeadPosition() const noexcept { return ToPos(m_head); }
  POSITION GetTailPosition() const noexcept { return ToPos(m_tail); }
  // Returns the element at `pos` and moves `pos` on; it becomes NULL after
  // the last element. The element just returned may then be removed.
  TYPE& GetNext(POSITION& pos) {
    CNode* node = Node(pos);
    pos = ToPos(node->pNext);
    return node->data;
  }
  const TYPE& GetNext(POSITION& pos) const {
    CNode* node = Node(pos);
    pos = ToPos(node->pNext);
    return node->data;
  }
  TYPE& GetPrev(POSITION& pos) {
    CNode* node = Node(pos);
    pos = ToPos(node->pPrev);
    return node->data;
  }
  const TYPE& GetPrev(POSITION& pos) const {
    CNode* node = Node(pos);
    pos = ToPos(node->pPrev);
    return node->data;
  }
  TYPE& GetAt(POSITION pos) { return Node(pos)->data; }
  const TYPE& GetAt(POSITION pos) const { return Node(pos)->data; }
  void SetAt(POSITION pos, ARG_TYPE element) { Node(pos)->data = element; }
  void RemoveAt(POSITION pos) { FreeNode(Node(pos)); }

  // A NULL position inserts at the head (InsertBefore) or tail (InsertAfter).
  POSITION InsertBefore(POSITION pos, ARG_TYPE element) {
    if (!pos) return AddHead(element);
    CNode* node = Node(pos);
    return InsertNode(node->pPrev, node, element);
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE element) {
    if (!pos) return AddTail(element);
    CNode* node = Node(pos);
    return InsertNode(node, node->pNext, element);
  }

  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    CNode* node = startAfter ? Node(startAfter)->pNext : m_head;
    for (; node; node = node->pNext) {
      if (CompareElements(&node->data, &searchValue)) return ToPos(node);
    }
    return nullptr;
  }
  // NULL when the index is negative or past the end, as in the class library.
  POSITION FindIndex(INT_PTR index) const noexcept {
    if (index < 0 || index >= m_count) return nullptr;
    CNode* node = m_head;
    while (index-- > 0) node = node->pNext;
    return ToPos(node);
  }

 private:
  static POSITION ToPos(CNode* node) noexcept { return reinterpret_cast<POSITION>(node); }
  static CNode* Node(POSITION pos) {
    if (!pos || pos == BEFORE_START_POSITION) throw std::invalid_argument("CList: null POSITION");
    return reinterpret_cast<CNode*>(pos);
  }
  static CNode* NonEmpty(CNode* node) {
    if (!node) throw std::out_of_range("CList is empty");
    return node;
  }
  POSITION InsertNode(CNode* prev, CNode* next, ARG_TYPE element) {
    CNode* node = new CNode{next, prev, TYPE(element)};
    (prev ? prev->pNext : m_head) = node;
    (next ? next->pPrev : m_tail) = node;
    ++m_count;
    return ToPos(node);
  }
  void FreeNode(CNode* node) noexcept {
    (node->pPrev ? node->pPrev->pNext : m_head) = node->pNext;
    (node->pNext ? node->pNext->pPrev : m_tail) = node->pPrev;
    --m_count;
    delete node;
  }
  void Swap(CList& other) noexcept {
    std::swap(m_head, other.m_head);
    std::swap(m_tail, other.m_tail);
    std::swap(m_count, other.m_count);
  }

  CNode* m_head = nullptr;
  CNode* m_tail = nullptr;
  INT_PTR m_count = 0;
};

class CStringList : public CList<CString, const CString&> {
 public:
  using CList::CList;
};
class CStringListW : public CList<CStringW, const CStringW&> {
 public:
  using CList::CList;
};
class CPtrList : public CList<void*, void*> {
 public:
  using CList::CList;
};
class CObList : public CList<CObject*, CObject*> {
 public:
  using CList::CList;
};

// ---- CMap -------------------------------------------------------------------

// A chained hash table. Iteration runs bucket by bucket: unspecified order,
// stable while the map is unchanged. The table grows when it holds more
// entries than buckets; growing reorders iteration.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
 public:
  class CPair {
   public:
    const KEY key;
    VALUE value;

   protected:
    explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
  };

 private:
  class CAssoc : public CPair {
   public:
    CAssoc(ARG_KEY keyval, UINT hash) : CPair(keyval), nHashValue(hash) {}
    CAssoc* pNext = nullptr;
    UINT nHashValue;
  };

 public:
  explicit CMap(INT_PTR /*blockSize*/ = 10) {}
  CMap(const CMap& other) { CopyFrom(other); }
  CMap& operator=(const CMap& other) {
    if (&other != this) {
      CMap copy(other);
      Swap(copy);
    }
    return *this;
  }
  CMap(CMap&& other) noexcept { Swap(other); }
  CMap& operator=(CMap&& other) noexcept {
    Swap(other);
    return *this;
  }
  virtual ~CMap() { RemoveAll(); }

  INT_PTR GetCount() const noexcept { return m_count; }
  INT_PTR GetSize() const noexcept { return m_count; }
  bool IsEmpty() const noexcept { return m_count == 0; }
  UINT GetHashTableSize() const noexcept { return m_buckets.empty() ? m_pendingSize : UINT(m_buckets.size()); }

  // Sets the bucket count; the class library allows it only while empty,
  // here existing entries are moved. Without allocNow a map that has no
  // table yet makes it at its first entry: a map that most often stays
  // empty (one per record of thousands) then allocates nothing.
  void InitHashTable(UINT hashSize, BOOL allocNow = TRUE) {
    if (!allocNow && m_buckets.empty()) {
      m_pendingSize = hashSize ? hashSize : 1;
      return;
    }
    Rehash(hashSize ? hashSize : 1);
  }

  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    const CAssoc* assoc = Find(key);
    if (!assoc) return FALSE;
    rValue = assoc->value;
    return TRUE;
  }
  const CPair* PLookup(ARG_KEY key) const { return Find(key); }
  CPair* PLookup(ARG_KEY key) { return Find(key); }

  VALUE& operator[](ARG_KEY key) {
    if (CAssoc* assoc = Find(key)) return assoc->value;
    if (m_buckets.empty()) Rehash(m_pendingSize ? m_pendingSize : kDefaultHashSize);
    else if (size_t(m_count) >= m_buckets.size()) Rehash(UINT(m_buckets.size() * 2 + 1));
    UINT hash = HashKey<ARG_KEY>(key);
    auto* assoc = new CAssoc(key, hash);
    CAssoc*& head = m_buckets[hash % m_buckets.size()];
    assoc->pNext = head;
    head = assoc;
    ++m_count;
    return assoc->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

  BOOL RemoveKey(ARG_KEY key) {
    if (m_buckets.empty()) return FALSE;
    UINT hash = HashKey<ARG_KEY>(key);
    for (CAssoc** link = &m_buckets[hash % m_buckets.size()]; *link; link = &(*link)->pNext) {
      CAssoc* assoc = *link;
      if (assoc->nHashValue == hash && CompareElements(&assoc->key, &key)) {
        *link = assoc->pNext;
        delete assoc;
        --m_count;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() noexcept {
    for (CAssoc*& head : m_buckets) {
      while (head) {
        CAssoc* next = head->pNext;
        delete head;
        head = next;
      }
    }
    m_count = 0;
  }

  // NULL for an empty map.
  POSITION GetStartPosition() const noexcept { return ToPos(First()); }
  // Returns the entry at `pos` and moves `pos` to the next one (NULL after
  // the last). The entry just returned may then be removed.
  void GetNextAssoc(POSITION& pos, KEY& rKey, VALUE& rValue) const {
    if (!pos || pos == BEFORE_START_POSITION) throw std::invalid_argument("CMap: null POSITION");
    auto* assoc = reinterpret_cast<CAssoc*>(pos);
    rKey = assoc->key;
    rValue = assoc->value;
    pos = ToPos(Next(assoc));
  }
  const CPair* PGetFirstAssoc() const noexcept { return First(); }
  CPair* PGetFirstAssoc() noexcept { return First(); }
  const CPair* PGetNextAssoc(const CPair* pair) const { return Next(static_cast<const CAssoc*>(pair)); }
  CPair* PGetNextAssoc(const CPair* pair) { return Next(static_cast<const CAssoc*>(pair)); }

 private:
  static constexpr UINT kDefaultHashSize = 17;

  static POSITION ToPos(const CAssoc* assoc) noexcept { return reinterpret_cast<POSITION>(const_cast<CAssoc*>(assoc)); }

  CAssoc* Find(ARG_KEY key) const {
    if (m_buckets.empty()) return nullptr;
    UINT hash = HashKey<ARG_KEY>(key);
    for (CAssoc* assoc = m_buckets[hash % m_buckets.size()]; assoc; assoc = assoc->pNext) {
      if (assoc->nHashValue == hash && CompareElements(&assoc->key, &key)) return assoc;
    }
    return nullptr;
  }
  CAssoc* First() const noexcept { return FirstFrom(0); }
  CAssoc* FirstFrom(size_t bucket) const noexcept {
    for (; bucket < m_buckets.size(); ++bucket) {
      if (m_buckets[bucket]) return m_buckets[bucket];
    }
    return nullptr;
  }
  CAssoc* Next(const CAssoc* assoc) const noexcept {
    return assoc->pNext ? assoc->pNext : FirstFrom(assoc->nHashValue % m_buckets.size() + 1);
  }
  void Rehash(UINT size) {
    std::vector<CAssoc*> buckets(size, nullptr);
    for (CAssoc* head : m_buckets) {
      while (head) {
        CAssoc* next = head->pNext;
        CAssoc*& slot = buckets[head->nHashValue % size];
        head->pNext = slot;
        slot = head;
        head = next;
      }
    }
    m_buckets.swap(buckets);
  }
  void CopyFrom(const CMap& other) {
    if (!other.m_buckets.empty()) Rehash(other.GetHashTableSize());
    else m_pendingSize = other.m_pendingSize;
    for (const CAssoc* a = other.First(); a; a = other.Next(a)) (*this)[a->key] = a->value;
  }
  void Swap(CMap& other) noexcept {
    m_buckets.swap(other.m_buckets);
    std::swap(m_count, other.m_count);
    std::swap(m_pendingSize, other.m_pendingSize);
  }

  std::vector<CAssoc*> m_buckets;
  INT_PTR m_count = 0;
  UINT m_pendingSize = 0;  // the table's size to come while it has none (0: the default)
};

class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
 public:
  using CMap::CMap;
};
class CMapStringToStringW : public CMap<CStringW, LPCWSTR, CStringW, LPCWSTR> {
 public:
  using CMap::CMap;
};
class CMapStringWToInt : public CMap<CStringW, LPCWSTR, int, int> {
 public:
  using CMap::CMap;
};
class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
 public:
  using CMap::CMap;
};
class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
 public:
  using CMap::CMap;
};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
 public:
  using CMap::CMap;
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
 public:
  using CMap::CMap;
};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
 public:
  using CMap::CMap;
};
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
 public:
  using CMap::CMap;
};
