/*
 * Exercises the array, list and map templates and the named types built on them, using small
 * helpers that copy a container into a vector for comparison. Arrays are checked by index, lists
 * and maps by walking a position that each step moves forward until it is null. Because the
 * position moves before the caller acts, the entry just returned may be removed during a walk, and
 * tests for both lists and maps depend on this. Other cases cover self-insertion, copies, bad
 * indexes and map order.
 */
#include "mfc/Collections.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// The element type comes from what operator[] returns, with reference and const removed, so one
// helper serves arrays of different element types. The elements are copied and stay valid when the
// array changes.
template <class A>
std::vector<typename std::remove_cvref_t<decltype(std::declval<A&>()[0])>> Items(const A& a) {
  std::vector<typename std::remove_cvref_t<decltype(std::declval<A&>()[0])>> out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out.push_back(a[i]);
  return out;
}

template <class L>
std::vector<int> ListItems(const L& list) {
  std::vector<int> out;
  // GetNext returns the element at pos and moves pos on, leaving null after the last one. An empty
  // list gives null at once and the loop does not run.
  for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
  return out;
}

TEST(CArrayTest, GrowsInsertsAndRemoves) {
  CArray<int> a;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.GetUpperBound(), -1);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.Add(1), 0);
  EXPECT_EQ(a.Add(4), 1);
  a.InsertAt(1, 2);
  a.InsertAt(2, 3);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 4}));
  // The arguments are index, value and count, so this puts two zeros at the front.
  a.InsertAt(0, 0, 2);
  EXPECT_EQ(Items(a), (std::vector<int>{0, 0, 1, 2, 3, 4}));
  a.RemoveAt(0, 2);
  a.RemoveAt(3);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3}));

  // Inserting past the end pads with zeros, as does SetAtGrow and SetSize.
  a.InsertAt(5, 9);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 0, 0, 9}));
  // The array has 6 elements, so writing index 7 grows it to 8 and fills the skipped index 6 with
  // zero.
  a.SetAtGrow(7, 7);
  EXPECT_EQ(a.GetSize(), 8);
  EXPECT_EQ(a[6], 0);
  a.SetSize(2, 32);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2}));
  // Index 2 held a 3 before the array shrank. Growing again must give zero, not the old value left
  // in storage.
  a.SetSize(3);
  EXPECT_EQ(a[2], 0);

  CArray<int> b;
  b.Add(8);
  a.InsertAt(1, &b);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 8, 2, 0}));
  // Returns the index of the first appended element, which is the old size. The source is the
  // array itself, so the number to copy must be fixed before it grows.
  EXPECT_EQ(a.Append(a), 4);  // appending itself doubles it
  EXPECT_EQ(a.GetCount(), 8);
  b.Copy(a);
  EXPECT_EQ(Items(b), Items(a));
  a.ElementAt(0) = 5;
  a.SetAt(1, 6);
  EXPECT_EQ(a.GetAt(0) + a.GetData()[1], 11);
  a.RemoveAll();
  EXPECT_EQ(a.GetCount(), 0);
}

TEST(CArrayTest, OutOfRangeThrowsInsteadOfCorrupting) {
  CArray<int> a;
  a.SetSize(2);
  // The const reference selects the const form of operator[], which needs its own range check.
  const CArray<int>& c = a;
  EXPECT_THROW(a[2], std::out_of_range);
  EXPECT_THROW(c[-1], std::out_of_range);
  EXPECT_THROW(a.GetAt(2), std::out_of_range);
  EXPECT_THROW(a.SetAt(2, 1), std::out_of_range);
  EXPECT_THROW(a.ElementAt(5), std::out_of_range);
  // Index 1 is valid, but two elements from there would reach past the size of 2; the whole range
  // is checked, not just its start.
  EXPECT_THROW(a.RemoveAt(1, 2), std::out_of_range);
  EXPECT_THROW(a.RemoveAt(-1), std::out_of_range);
  EXPECT_THROW(a.InsertAt(-1, 0), std::out_of_range);
  EXPECT_THROW(a.SetAtGrow(-1, 0), std::out_of_range);
  EXPECT_THROW(a.SetSize(-1), std::out_of_range);
  // The failed calls must leave the array as it was, so the size is still 2.
  EXPECT_EQ(a.GetSize(), 2);
}

TEST(CArrayTest, AddingAnOwnElementSurvivesReallocation) {
  CStringArray a;
  a.Add("first element, long enough to live on the heap");
  // The argument lives in the storage that the same call may move or free when it grows. The value
  // has to be secured first; InsertAt below also shifts elements within that storage.
  for (int i = 0; i < 100; ++i) a.SetAtGrow(a.GetSize(), a[0]);
  for (int i = 0; i < 100; ++i) a.InsertAt(1, a[0]);
  // One original, 100 added at the end and 100 inserted at index 1.
  EXPECT_EQ(a.GetSize(), 201);
  EXPECT_EQ(a[200], a[0]);
  EXPECT_EQ(a[100], a[0]);
}

TEST(CArrayTest, NamedArrays) {
  CStringArray s;
  s.Add("narrow");
  s.Add(CStringW(u"\u00E9"));  // converts, as CString accepts wide text
  EXPECT_EQ(s[1], "\xC3\xA9");
  CStringArrayW w;
  w.Add(u"\U0001F600");
  w.Add("\xC3\xA9");
  EXPECT_EQ(w[0].GetLength(), 2);
  EXPECT_EQ(w[1], u"\u00E9");

  CDWordArray d;
  d.Add(0xFFFFFFFFu);
  static_assert(sizeof(d[0]) == 4);
  EXPECT_EQ(d[0], 0xFFFFFFFFu);
  CByteArray bytes;
  // New elements are zero even when only the size is set and nothing is assigned.
  bytes.SetSize(3);
  EXPECT_EQ(bytes.GetData()[2], 0);

  int x = 1, y = 2;
  CTypedPtrArray<CPtrArray, int*> typed;
  typed.Add(&x);
  typed.Add(&x);
  typed[1] = &y;  // writes through the reference
  EXPECT_EQ(*typed[0] + *typed.GetAt(1), 3);
  // The typed array is only a view over its base: the pointer written through typed[1] is seen
  // unchanged here.
  CPtrArray& base = typed;
  EXPECT_EQ(base[1], &y);
}

TEST(CListTest, IteratesBothWaysAndInserts) {
  CList<int> list(128);
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  list.AddTail(2);
  list.AddHead(1);
  // The position is kept across the insertions around it and still names the same element when it
  // is searched for and changed below.
  POSITION three = list.AddTail(3);
  list.InsertBefore(three, 25);
  list.InsertAfter(three, 4);
  list.InsertBefore(nullptr, 0);  // NULL: at the head
  list.InsertAfter(nullptr, 5);   // NULL: at the tail
  EXPECT_EQ(ListItems(list), (std::vector<int>{0, 1, 2, 25, 3, 4, 5}));
  EXPECT_EQ(list.GetCount(), 7);
  EXPECT_EQ(list.GetHead(), 0);
  EXPECT_EQ(list.GetTail(), 5);

  std::vector<int> backwards;
  for (POSITION pos = list.GetTailPosition(); pos;) backwards.push_back(list.GetPrev(pos));
  EXPECT_EQ(backwards, (std::vector<int>{5, 4, 3, 25, 2, 1, 0}));

  EXPECT_EQ(list.GetAt(list.FindIndex(3)), 25);
  // Indexes start at 0, so with 7 elements the last is 6. An index out of range gives null instead
  // of throwing.
  EXPECT_EQ(list.FindIndex(7), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);
  EXPECT_EQ(list.Find(3), three);
  EXPECT_EQ(list.Find(3, three), nullptr);  // search starts after the given position
  EXPECT_EQ(list.Find(42), nullptr);
  list.SetAt(three, 30);
  EXPECT_EQ(list.GetAt(three), 30);

  EXPECT_EQ(list.RemoveHead(), 0);
  EXPECT_EQ(list.RemoveTail(), 5);
  // Five elements become ten. The walk must end at the old tail, or it would go on to copy the
  // elements it has just added and never finish.
  list.AddTail(&list);  // appending itself
  EXPECT_EQ(ListItems(list), (std::vector<int>{1, 2, 25, 30, 4, 1, 2, 25, 30, 4}));
  list.AddHead(&list);
  EXPECT_EQ(list.GetCount(), 20);
}

TEST(CListTest, RemovingDuringIteration) {
  CList<int> list;
  for (int i = 0; i < 10; ++i) list.AddTail(i);
  // The class library's idiom: GetNext moves on first, then the element
  // just returned is removed.
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    // Keeps the position of the element about to be returned, since GetNext overwrites pos.
    POSITION current = pos;
    if (list.GetNext(pos) % 2 == 0) list.RemoveAt(current);
  }
  EXPECT_EQ(ListItems(list), (std::vector<int>{1, 3, 5, 7, 9}));
  // Removing from the tail while walking backwards.
  for (POSITION pos = list.GetTailPosition(); pos;) {
    POSITION current = pos;
    if (list.GetPrev(pos) > 4) list.RemoveAt(current);
  }
  EXPECT_EQ(ListItems(list), (std::vector<int>{1, 3}));
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(CListTest, ErrorsAndCopies) {
  CList<int> empty;
  EXPECT_THROW(empty.GetHead(), std::out_of_range);
  EXPECT_THROW(empty.RemoveTail(), std::out_of_range);
  // GetNext changes its argument, so null has to be passed in a variable. An empty list reports
  // out_of_range, while a null position is an invalid_argument.
  POSITION none = nullptr;
  EXPECT_THROW(empty.GetNext(none), std::invalid_argument);
  EXPECT_THROW(empty.RemoveAt(nullptr), std::invalid_argument);

  CStringList names;
  names.AddTail("a");
  names.AddTail(CString("b"));
  // The copy owns its elements, so changing its head leaves the source as it was.
  CStringList copy(names);
  copy.GetHead() = "changed";
  EXPECT_EQ(names.GetHead(), "a");
  EXPECT_NE(names.Find("b"), nullptr);
  EXPECT_EQ(copy.GetCount(), 2);
}

TEST(CMapTest, GrowsAndKeepsEveryEntry) {
  CMap<int, int, int, int> map;
  const int n = 5000;
  // Keys are multiples of 7, so 1 is certain to be missing below, and key 7 belongs to i = 1 and
  // is already present when it is overwritten.
  for (int i = 0; i < n; ++i) map.SetAt(i * 7, i);
  EXPECT_EQ(map.GetCount(), n);
  // The table must grow with its entries; otherwise 5000 of them would share a few slots and each
  // lookup would walk a long chain.
  EXPECT_GT(map.GetHashTableSize(), 17u);
  int value = -1;
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(map.Lookup(i * 7, value));
    ASSERT_EQ(value, i);
  }
  EXPECT_FALSE(map.Lookup(1, value));
  map[7] = 100;  // overwrites, no duplicate
  EXPECT_EQ(map.GetCount(), n);

  // Iteration visits every entry once.
  std::set<int> seen;
  int key;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    // insert reports false for a key already seen, which catches an entry visited twice; the size
    // check after the loop catches one that was missed.
    EXPECT_TRUE(seen.insert(key).second);
  }
  EXPECT_EQ(seen.size(), size_t(n));
}

// A table asked for without allocation is made at the first entry with
// the size asked for: the map iterates as one whose table was made at once,
// and copies keep the size.
TEST(CMapTest, ATableMadeLaterIteratesAsOneMadeAtOnce) {
  CMapStringToStringW now, later;
  now.InitHashTable(10);
  later.InitHashTable(10, FALSE);
  EXPECT_EQ(later.GetHashTableSize(), 10u);
  // Copied while the table is still only asked for, so the pending size must be copied even though
  // there are no entries.
  CMapStringToStringW emptyCopy(later);
  EXPECT_EQ(emptyCopy.GetHashTableSize(), 10u);
  for (const char16_t* key : {u"Subject", u"From", u"To", u"Date", u"Author", u"Title", u"Keywords"}) {
    // The three maps get the same keys in the same order. The walk depends on table size and
    // insertion order, so with the latter equal, a different order would point to a different
    // table.
    now.SetAt(key, key);
    later.SetAt(key, key);
    emptyCopy.SetAt(key, key);
  }
  auto order = [](const CMapStringToStringW& map) {
    std::vector<CStringW> keys;
    CStringW key, value;
    for (POSITION pos = map.GetStartPosition(); pos;) {
      map.GetNextAssoc(pos, key, value);
      keys.push_back(key);
    }
    return keys;
  };
  EXPECT_EQ(later.GetHashTableSize(), 10u);
  EXPECT_EQ(order(later), order(now));
  EXPECT_EQ(order(emptyCopy), order(now));
}

TEST(CMapTest, RemovingTheReturnedEntryDuringIteration) {
  CMap<int, int, int, int> map;
  // A small table for 50 entries, so that many share a slot and removal has to mend chains as well
  // as empty slots.
  map.InitHashTable(7);
  for (int i = 0; i < 50; ++i) map[i] = i * i;
  int key, value;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    if (key % 3 != 0) {
      // GetNextAssoc has already moved pos to the next entry, so removing the current one does not
      // break the walk. Removing another entry, such as the one pos names, would not be covered by
      // this.
      EXPECT_TRUE(map.RemoveKey(key));
    }
  }
  // The multiples of 3 from 0 to 48 remain, 17 in number.
  EXPECT_EQ(map.GetCount(), 17);
  EXPECT_FALSE(map.RemoveKey(1));
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    EXPECT_EQ(key % 3, 0);
    EXPECT_EQ(value, key * key);
  }
  // Rehashing keeps the entries.
  map.InitHashTable(101);
  EXPECT_EQ(map.GetCount(), 17);
  EXPECT_TRUE(map.Lookup(48, value));
  map.RemoveAll();
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  EXPECT_FALSE(map.Lookup(48, value));
}

TEST(CMapTest, TextKeysHashTheirText) {
  CMapStringToString map;
  char key[] = "key";
  map.SetAt(key, "value");
  key[0] = 'x';  // the map holds its own copy of the key
  CString value;
  EXPECT_TRUE(map.Lookup(CString("key"), value));
  EXPECT_EQ(value, "value");
  EXPECT_FALSE(map.Lookup("xey", value));

  CMapStringToStringW wide;
  wide[u"\u6587\u66F8"] = u"document";
  CStringW w;
  // A separate buffer with the same text: the entry is found by content, not by the address of the
  // key.
  std::u16string probe(u"\u6587\u66F8");
  EXPECT_TRUE(wide.Lookup(probe.c_str(), w));
  EXPECT_EQ(w, u"document");

  // Iteration order is stable while the map is unchanged.
  CMapStringToPtr ptrs;
  // Keys are runs of a from 1 to 30 letters long, so they are distinct and there are exactly 30
  // entries.
  for (int i = 0; i < 30; ++i) ptrs[CString('a', i + 1)] = nullptr;
  auto order = [&] {
    std::vector<std::string> keys;
    CString k;
    void* v;
    for (POSITION pos = ptrs.GetStartPosition(); pos;) {
      ptrs.GetNextAssoc(pos, k, v);
      keys.push_back(k.GetString());
    }
    return keys;
  };
  EXPECT_EQ(order(), order());
  EXPECT_EQ(order().size(), 30u);
}

TEST(CMapTest, PlainStructKeysAndCopies) {
  // The struct has neither a comparison nor a hash of its own, so the map must supply both. Two
  // 32-bit fields leave no padding, and the keys 1, 2 and 2, 1 check that field order matters.
  struct Handle {
    uint32_t a, b;
  };
  CMap<Handle, Handle, CString, const CString&> map;
  map[Handle{1, 2}] = "one-two";
  map[Handle{2, 1}] = "two-one";
  CString v;
  EXPECT_TRUE(map.Lookup(Handle{1, 2}, v));
  EXPECT_EQ(v, "one-two");
  EXPECT_FALSE(map.Lookup(Handle{1, 1}, v));

  // A full copy: removing a key from it must not touch the entries of the source.
  auto copy = map;
  copy.RemoveKey(Handle{1, 2});
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(copy.GetCount(), 1);
  // Gives a pointer to the entry itself, or null if the key is missing, hence the ASSERT before it
  // is used.
  const auto* pair = map.PLookup(Handle{2, 1});
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->value, "two-one");
  int count = 0;
  // Walks by entry pointers instead of positions; null marks the end here too.
  for (auto* p = map.PGetFirstAssoc(); p; p = map.PGetNextAssoc(p)) ++count;
  EXPECT_EQ(count, 2);
}

}  // namespace
