// Settings cabinets and settings files, on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cstring>
#include <filesystem>
#include <functional>

#include "PluginTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "common/PIMain.h"

using testsupport::TempDir;

namespace {

// Puts values of many types into an Acrobat cabinet, reads them back through the access helpers,
// then writes whole cabinets to settings files and reads those again. Tests in the first half work
// on nested cabinets in memory, some built by hand with the raw calls to pin the key layout. Tests
// in the second half compare cabinets, file bytes and inode numbers to tell what the reader and
// writer did. The fixture loads the plug-in before creating the cabinet, and the parent cabinet is
// destroyed after the test. Cabinets returned by the file reader belong to the test, which
// destroys them itself.
class CabinetAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion returns from SetUp at once, so when loading fails no cabinet is created
    // and the test body is skipped. TearDown still runs, with the member at its null initial
    // value.
    ASSERT_TRUE(LoadPluginInProcess());
    cab = ASCabNew();
  }
  void TearDown() override { ASCabDestroy(cab); }
  ASCab cab = nullptr;
};

TEST_F(CabinetAccessTest, ListsRoundTripInOrder) {
  CStringArray narrow;
  narrow.Add("one");
  narrow.Add("zwei é");
  // An empty string is an item like the others: it must come back in its place and count towards
  // the three.
  narrow.Add("");
  ASSERT_TRUE(CabPutStringArray("Names", cab, narrow));
  CStringArray back;
  // An item already in the container shows that reading replaces the content: were it appended to,
  // the size below would be 4, not 3.
  back.Add("stale");
  ASSERT_TRUE(CabGetStringArray("Names", cab, back));
  ASSERT_EQ(back.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], narrow[i]);

  CStringArrayW wide;
  wide.Add(u"日本語");
  // This character lies outside the Basic Multilingual Plane and takes two UTF-16 units, so the
  // round trip must keep the surrogate pair together.
  wide.Add(u"emoji \U0001F600");
  ASSERT_TRUE(CabPutTextArray("WideNames", cab, wide));
  CStringArrayW wideBack;
  ASSERT_TRUE(CabGetTextArray("WideNames", cab, wideBack));
  ASSERT_EQ(wideBack.GetSize(), 2);
  EXPECT_EQ(wideBack[1], wide[1]);

  // A missing list empties the container and answers false.
  EXPECT_FALSE(CabGetStringArray("Missing", cab, back));
  EXPECT_EQ(back.GetSize(), 0);
}

TEST_F(CabinetAccessTest, AbsentListItemsAreSkippedNarrowAndEmptyWide) {
  CStringArray narrow;
  CStringArrayW wide;
  for (const char* s : {"a", "b", "c"}) narrow.Add(s);
  for (const char16_t* s : {u"a", u"b", u"c"}) wide.Add(s);
  CabPutStringArray("N", cab, narrow);
  CabPutTextArray("W", cab, wide);
  // A list is a nested cabinet whose items are keyed by their decimal index. Removing "1" leaves a
  // hole between "0" and "2", which the two readers treat differently.
  ASCabRemove(ASCabGetCab(cab, "N"), "1");
  ASCabRemove(ASCabGetCab(cab, "W"), "1");

  CStringArray narrowBack;
  CabGetStringArray("N", cab, narrowBack);
  // The narrow reader closes the gap, so the item stored under "2" ends up at index 1.
  ASSERT_EQ(narrowBack.GetSize(), 2);
  EXPECT_EQ(narrowBack[1], CStringA("c"));

  CStringArrayW wideBack;
  CabGetTextArray("W", cab, wideBack);
  // The wide reader keeps positions: the hole becomes an empty string at index 1 and "c" stays at
  // index 2. Code that pairs wide lists by index depends on this.
  ASSERT_EQ(wideBack.GetSize(), 3);
  EXPECT_TRUE(wideBack[1].IsEmpty());
  EXPECT_EQ(wideBack[2], CStringW(u"c"));
}

TEST_F(CabinetAccessTest, MapsReadPairsByNumItems) {
  ASCab sub = ASCabNew();
  // The count covers keys and values together, keys at even numbers and values at the odd number
  // after them. With 3, items 0 to 2 count, so the pair (0, 1) is whole, while the value for "k2"
  // sits at 3, outside the count. That pair is dropped although its value is present in the
  // cabinet.
  ASCabPutInt(sub, "NumItems", 3);
  ASCabPutText(sub, "0", ASTextFromUnicode(u"k1", kUTF16HostEndian));
  ASCabPutText(sub, "1", ASTextFromUnicode(u"v1", kUTF16HostEndian));
  ASCabPutText(sub, "2", ASTextFromUnicode(u"k2", kUTF16HostEndian));
  ASCabPutText(sub, "3", ASTextFromUnicode(u"v2", kUTF16HostEndian));
  // The nested cabinet passes to its parent here, which is why the test does not destroy it.
  ASCabPutCab(cab, "Map", sub);
  CMapStringToStringW map;
  ASSERT_TRUE(CabGetTextMap("Map", cab, map));
  EXPECT_EQ(map.GetCount(), 1);
  CStringW value;
  EXPECT_TRUE(map.Lookup(CStringW(u"k1"), value));
  EXPECT_EQ(value, CStringW(u"v1"));

  // With "NumItems" 4 the second pair's missing value reads as empty.
  ASCab sub2 = ASCabNew();
  // Now index 3 is within the count, so the pair (2, 3) is read even though nothing is stored
  // under "3".
  ASCabPutInt(sub2, "NumItems", 4);
  ASCabPutText(sub2, "0", ASTextFromUnicode(u"k1", kUTF16HostEndian));
  ASCabPutText(sub2, "1", ASTextFromUnicode(u"v1", kUTF16HostEndian));
  ASCabPutText(sub2, "2", ASTextFromUnicode(u"k2", kUTF16HostEndian));
  ASCabPutCab(cab, "Map2", sub2);
  ASSERT_TRUE(CabGetTextMap("Map2", cab, map));
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_TRUE(map.Lookup(CStringW(u"k2"), value));
  EXPECT_TRUE(value.IsEmpty());
}

// A count edited by hand far beyond the items a section holds reads the
// items that are there, up to the highest one, and no more.
TEST_F(CabinetAccessTest, CountsBeyondTheItemsHeldAreCut) {
  ASCab list = ASCabNew();
  // A reader that trusted this number would loop or allocate for two billion items. The highest
  // numbered item is "5", so the list gets 5 + 1 = 6 entries, and the key "Other", not being a
  // number, does not affect that.
  ASCabPutInt(list, "NumItems", 2000000000);
  ASCabPutText(list, "0", ASTextFromUnicode(u"first", kUTF16HostEndian));
  ASCabPutText(list, "5", ASTextFromUnicode(u"sixth", kUTF16HostEndian));
  ASCabPutText(list, "Other", ASTextFromUnicode(u"not an item", kUTF16HostEndian));
  ASCabPutCab(cab, "List", list);
  CStringArrayW wide;
  ASSERT_TRUE(CabGetTextArray("List", cab, wide));
  ASSERT_EQ(wide.GetSize(), 6);
  EXPECT_EQ(wide[0], CStringW(u"first"));
  EXPECT_EQ(wide[5], CStringW(u"sixth"));

  ASCab map = ASCabNew();
  // This is the largest even int, so it stands for whole pairs only. The highest item is "1",
  // which leaves exactly one pair to read.
  ASCabPutInt(map, "NumItems", 2147483646);
  ASCabPutText(map, "0", ASTextFromUnicode(u"k", kUTF16HostEndian));
  ASCabPutText(map, "1", ASTextFromUnicode(u"v", kUTF16HostEndian));
  ASCabPutCab(cab, "Map", map);
  CMapStringToStringW pairs;
  ASSERT_TRUE(CabGetTextMap("Map", cab, pairs));
  EXPECT_EQ(pairs.GetCount(), 1);
}

TEST_F(CabinetAccessTest, MapsRoundTrip) {
  CMapStringToString narrow;
  narrow.SetAt("Title", "Report");
  narrow.SetAt("Author", "Zoë");
  ASSERT_TRUE(CabPutStringMap("M", cab, narrow));
  // Two pairs are stored as four items, two keys and two values, so the count is twice the number
  // of map entries.
  EXPECT_EQ(ASCabGetInt(ASCabGetCab(cab, "M"), "NumItems", 0), 4);
  CMapStringToString back;
  ASSERT_TRUE(CabGetStringMap("M", cab, back));
  EXPECT_EQ(back.GetCount(), 2);
  CStringA v;
  EXPECT_TRUE(back.Lookup("Author", v));
  EXPECT_EQ(v, CStringA("Zoë"));

  CMapStringWToInt ints;
  ints.SetAt(CStringW(u".pdf"), 0);
  ints.SetAt(CStringW(u".tif"), 7);
  ASSERT_TRUE(CabPutTextIntMap("Ext", cab, ints));
  CMapStringWToInt intsBack;
  ASSERT_TRUE(CabGetTextIntMap("Ext", cab, intsBack));
  // Starting from a value that is not in the map makes sure the 7 below was set by the lookup.
  int n = -1;
  EXPECT_TRUE(intsBack.Lookup(CStringW(u".tif"), n));
  EXPECT_EQ(n, 7);
}

TEST_F(CabinetAccessTest, RectanglesAreDoublesOfFixedValues) {
  ASCab sub = ASCabNew();
  // The cabinet holds plain doubles while the rectangle holds 16.16 fixed values, so reading
  // multiplies by 65536: 10.5 becomes 10 * 65536 + 32768 = 688128.
  ASCabPutDouble(sub, "Left", 10.5);
  ASCabPutDouble(sub, "Right", 20);
  ASCabPutDouble(sub, "Top", 300);
  ASCabPutDouble(sub, "Bottom", 400);
  ASCabPutCab(cab, "Rect", sub);
  ASFixedRect r{};
  ASSERT_TRUE(CabGetRect("Rect", cab, r));
  EXPECT_EQ(r.left, 10 * 65536 + 32768);
  EXPECT_EQ(r.right, 20 * 65536);
  EXPECT_EQ(r.top, 300 * 65536);
  EXPECT_EQ(r.bottom, 400 * 65536);

  // A missing rectangle must leave the caller's values alone, so callers can fill in defaults
  // before the call and ignore a false answer.
  ASFixedRect unchanged{1, 2, 3, 4};
  EXPECT_FALSE(CabGetRect("None", cab, unchanged));
  EXPECT_EQ(unchanged.left, 1);
  EXPECT_EQ(unchanged.bottom, 4);

  // The left side is -98304, that is -1.5, and the bottom is 1, the smallest fixed step of
  // 1/65536. Both fit a double exactly, so any rounding or truncation on the way would show as a
  // difference.
  ASFixedRect out{-65536 * 3 / 2, 0, 612 * 65536, 1};
  ASSERT_TRUE(CabPutRect("Out", cab, out));
  ASFixedRect in{};
  ASSERT_TRUE(CabGetRect("Out", cab, in));
  EXPECT_EQ(in.left, out.left);
  EXPECT_EQ(in.top, out.top);
  EXPECT_EQ(in.bottom, out.bottom);
}

TEST_F(CabinetAccessTest, TextWritersAndReaders) {
  // A null text is refused without creating the entry, unlike the empty text below, which is
  // stored as a real entry. A null key is refused as well.
  EXPECT_FALSE(CabPutTextA("K", cab, nullptr));
  EXPECT_FALSE(ASCabKnown(cab, "K"));
  EXPECT_FALSE(CabPutTextA(nullptr, cab, "x"));
  EXPECT_TRUE(CabPutText("Empty", cab, u""));
  EXPECT_EQ(ASCabGetType(cab, "Empty"), kASValueText);
  CStringW w(u"default");
  // The fallback stands in for a missing entry only. "Empty" exists, so the result is the empty
  // text, and neither the fallback nor the old content of the variable survives.
  CabGetText(w, "Empty", cab, u"fallback");
  EXPECT_TRUE(w.IsEmpty());
  CabGetText(w, "Absent", cab, u"fallback");
  EXPECT_EQ(w, CStringW(u"fallback"));

  ASSERT_TRUE(CabPutTextA("Name", cab, "Ça va"));
  CStringA a;
  CabGetString(a, "Name", cab);
  EXPECT_EQ(a, CStringA("Ça va"));
  // The same entry serves both readers: text written from a narrow string reads back as narrow or
  // as wide.
  CabGetText(w, "Name", cab);
  EXPECT_EQ(w, CStringW(u"Ça va"));
  // Without a fallback, a missing entry clears the variable, which still held the previous name.
  CabGetString(a, "Absent", cab);
  EXPECT_TRUE(a.IsEmpty());

  // This writer stores the string type instead of the text type, so the value comes back through
  // the raw string call byte for byte.
  ASSERT_TRUE(CabPutHostString(cab, "Plain", "bytes"));
  EXPECT_EQ(ASCabGetType(cab, "Plain"), kASValueString);
  EXPECT_STREQ(ASCabGetString(cab, "Plain"), "bytes");
}

TEST_F(CabinetAccessTest, SettingsFileReadsBackIdentically) {
  TempDir dir;
  ASCabPutInt(cab, "SplitMode", 3);
  ASCabPutBool(cab, "Enabled", true);
  // 0.1 has no exact binary form, so this checks that the number written to the file leads back to
  // an equal double.
  ASCabPutDouble(cab, "Ratio", 0.1);
  ASCabPutAtom(cab, "Kind", ASAtomFromString("Bookmarks"));
  CabPutHostString(cab, "Narrow", "n");
  CabPutText("OutputFolderW", cab, u"/tmp/日本 \U0001F4C4");
  // The cabinet takes over this block and frees it later, so it has to come from ASmalloc, not
  // from the stack or new.
  void* blob = ASmalloc(3);
  // The data starts with a zero byte, so its length must be carried separately: treated as a C
  // string it would be empty.
  memcpy(blob, "\x00\xff\x10", 3);
  ASCabPutBinary(cab, "Blob", blob, 3);
  ASCabPutNull(cab, "Nothing");
  ASFixedRect r{0, 792 * 65536, 612 * 65536, 0};
  CabPutRect("Area", cab, r);
  CStringArrayW list;
  list.Add(u"x");
  CabPutTextArray("List", cab, list);

  std::string file = dir / "Folinar.cfs";
  ASSERT_TRUE(WriteCabToFile(ToWide(file.c_str()), cab));
  ASCab back = ReadCabFromFile(ToWide(file.c_str()));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(ASCabEqual(back, cab));
  ASCabDestroy(back);

  // The second round uses a file name with characters outside ASCII, so the wide path must survive
  // conversion for both writing and reading.
  CStringW wideFile = ToWide(CStringA((dir / "Réglages ☃.cfs").c_str()));
  ASSERT_TRUE(WriteCabToFile(wideFile, cab));
  back = ReadCabFromFile(wideFile);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(ASCabEqual(back, cab));
  ASCabDestroy(back);
}

// A file read again answers what it holds now: a cabinet of its own each
// time (changing one leaves the next read alone), the new values after a
// rewrite of the same size in the same instant, none once it is damaged
// or gone.
TEST_F(CabinetAccessTest, ReadingAgainAnswersTheFileAsItIsNow) {
  TempDir dir;
  std::string file = dir / "Folinar.cfs";
  ASCabPutInt(cab, "SplitMode", 3);
  ASSERT_TRUE(WriteCabToFile(ToWide(file.c_str()), cab));
  std::string bytes = testsupport::ReadFile(file);

  ASCab first = ReadCabFromFile(ToWide(file.c_str()));
  ASSERT_NE(first, nullptr);
  // Changes the cabinet in memory without writing it. If the reader handed out a shared cabinet,
  // the next read would show 9 and the added entry.
  ASCabPutInt(first, "SplitMode", 9);
  ASCabPutBool(first, "Added", true);
  ASCabDestroy(first);
  ASCab again = ReadCabFromFile(ToWide(file.c_str()));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(ASCabEqual(again, cab));
  ASCabDestroy(again);

  // Swapping one digit keeps the file size the same, so size alone cannot reveal the change. The
  // search takes the first '3' in the file, so nothing written before the SplitMode value may
  // contain that digit.
  size_t digit = bytes.find('3');
  ASSERT_NE(digit, std::string::npos);
  std::string changed = bytes;
  changed[digit] = '7';
  struct Case {
    const char* what;
    std::string bytes;
    int mode;  // -1: no cabinet
  } cases[] = {{"one digit changed", changed, 7},
               {"back as it was", bytes, 3},
               {"cut short", bytes.substr(0, 8), -1},
               {"whole again", bytes, 3}};
  // The cases run in order on one file, each read following a different content. The last one
  // shows that a failed read is not remembered once the file is whole again.
  for (const Case& c : cases) {
    testsupport::WriteFile(file, c.bytes);
    ASCab now = ReadCabFromFile(ToWide(file.c_str()));
    if (c.mode < 0) {
      EXPECT_EQ(now, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(now, nullptr) << c.what;
    EXPECT_EQ(ASCabGetInt(now, "SplitMode", 0), c.mode) << c.what;
    ASCabDestroy(now);
  }
  std::filesystem::remove(file);
  EXPECT_EQ(ReadCabFromFile(ToWide(file.c_str())), nullptr);
}

// Settings written back as they were read leave the file alone (the same
// file, not a new one renamed over it); anything else is written: other
// values, a file changed, damaged or removed since it was read.
TEST_F(CabinetAccessTest, OnlySettingsThatDifferFromTheFileAreWritten) {
  TempDir dir;
  const std::string file = dir / "Folinar.cfs";
  // The inode number tells a file left alone from one replaced by a rename, even when the bytes
  // are equal. It answers 0 when the file cannot be examined.
  auto inode = [&] {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  ASCabPutInt(cab, "SplitMode", 3);
  ASCab sub = ASCabNew();
  CabPutTextA("Folder", sub, "/tmp/out");
  ASCabPutCab(cab, "Merge", sub);
  ASSERT_TRUE(WriteCabToFile(ToWide(file.c_str()), cab));
  const std::string written = testsupport::ReadFile(file);

  struct Case {
    const char* what;
    int mode;                         // the value written back
    std::function<void()> meanwhile;  // done to the file after the read
    bool rewritten;
  } cases[] = {
      {"unchanged", 3, [] {}, false},
      {"another value", 4, [] {}, true},
      {"same settings, other bytes since", 3, [&] { testsupport::WriteFile(file, written + "\n"); }, true},
      {"file damaged since", 3, [&] { testsupport::WriteFile(file, written.substr(0, 20)); }, true},
      {"file removed since", 3, [&] { std::filesystem::remove(file); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left another value, so the file is brought back to SplitMode 3
    // from the fixture's cabinet, which this test leaves unchanged after the setup.
    ASSERT_TRUE(WriteCabToFile(ToWide(file.c_str()), cab));  // the file as the case starts
    ASCab read = ReadCabFromFile(ToWide(file.c_str()));
    ASSERT_NE(read, nullptr);
    // Taken after the read and before the file is touched, so it identifies the very file that was
    // read.
    const ino_t before = inode();
    const std::string bytesBefore = testsupport::ReadFile(file);
    c.meanwhile();
    // In the unchanged case this puts the same 3 again. The writer must therefore compare values,
    // since a mark set by any put call would make it write.
    ASCabPutInt(read, "SplitMode", c.mode);
    // True is expected in the unchanged case too: success means the file holds the settings, not
    // that something was written.
    EXPECT_TRUE(WriteCabToFile(ToWide(file.c_str()), read));
    if (c.rewritten) {
      ASCab back = ReadCabFromFile(ToWide(file.c_str()));
      ASSERT_NE(back, nullptr);
      EXPECT_TRUE(ASCabEqual(back, read));
      ASCabDestroy(back);
    } else {
      EXPECT_EQ(inode(), before) << "the file must not be replaced";
      EXPECT_EQ(testsupport::ReadFile(file), bytesBefore);
    }
    ASCabDestroy(read);
  }
  // The reader's cache outlives a single test, so it is dropped here instead of being carried into
  // the next one.
  ForgetLastReadCab();
}

// A file named by any wide path is read through the one reader and its one
// cache: settings written back unchanged leave it alone there too.
TEST_F(CabinetAccessTest, AWidePathIsReadThroughTheSameCache) {
  TempDir dir;
  // The escapes spell the UTF-8 bytes of é and ☃. Each run ends before a character that is not a
  // hex digit, as C++ would otherwise read it as part of the escape.
  const std::string file = dir / "R\xC3\xA9glages \xE2\x98\x83.cfs";
  const CStringW path = ToWide(CStringA(file.c_str()));
  ASCabPutInt(cab, "SplitMode", 3);
  ASSERT_TRUE(WriteCabToFile(path, cab));
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ASCab read = ReadCabFromFile(path);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(WriteCabToFile(path, read));
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file must not be replaced";
  ASCabDestroy(read);
  ForgetLastReadCab();
}

// A file read when the clock had already passed its last change is not
// read again to be compared, yet every change made to it after that read is
// seen, when read again and when settings are written back: rewritten in
// place to the same length at once, with its times put back as they were.
TEST_F(CabinetAccessTest, ChangesToAFileReadLongAfterItsLastChangeAreSeen) {
  TempDir dir;
  const std::string file = dir / "Folinar.cfs";
  ASCabPutInt(cab, "SplitMode", 3);
  ASSERT_TRUE(WriteCabToFile(ToWide(file.c_str()), cab));
  const std::string three = testsupport::ReadFile(file);
  const size_t digit = three.find('3');
  ASSERT_NE(digit, std::string::npos);
  std::string seven = three;
  seven[digit] = '7';
  auto modeOf = [&] {
    // Reads through the same reader, so a stale cached answer would show up as the wrong digit. A
    // file that gives no cabinet yields -1.
    ASCab now = ReadCabFromFile(ToWide(file.c_str()));
    const int mode = now ? ASCabGetInt(now, "SplitMode", 0) : -1;
    if (now) ASCabDestroy(now);
    return mode;
  };
  // Rewrites the file in place, its times put back when asked.
  auto rewrite = [&](const std::string& with, bool keepTimes) {
    // The times are taken before the write, which moves them. ASSERT macros return without a
    // value, so this lambda must stay one that returns void.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    testsupport::WriteFile(file, with);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    if (keepTimes) {
      // Access and modification times can be set back to the nanosecond, but the inode's change
      // time cannot: this call itself moves it forward. Modification time and size alone would
      // look untouched here.
      ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
  };
  struct Case {
    const char* what;
    // The contents are held by reference, so both strings must outlive the table.
    const std::string& from;
    const std::string& to;
    bool keepTimes;
    int mode;  // what `to` holds
  } cases[] = {{"a digit changed at once", three, seven, false, 7},
               {"a digit changed, its times put back", three, seven, true, 7},
               {"changed back, its times put back", seven, three, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(file, c.from);
    // Waiting first makes the next read one of a file whose last change already lies in the past,
    // the situation this test is about.
    testsupport::WaitUntilTheClockPasses(file);
    // The file still holds the other digit: a case that ends at 7 starts at 3, and the reverse.
    // This read also gives the reader something to remember before the rewrite.
    EXPECT_EQ(modeOf(), c.mode == 7 ? 3 : 7);
    rewrite(c.to, c.keepTimes);
    EXPECT_EQ(modeOf(), c.mode);
    // Settings read from the file, which then changes back: writing them
    // must write them, the file no longer holds them.
    testsupport::WaitUntilTheClockPasses(file);
    ASCab read = ReadCabFromFile(ToWide(file.c_str()));
    ASSERT_NE(read, nullptr);
    rewrite(c.from, c.keepTimes);
    // The cabinet holds the new digit while the file is back at the old one. A writer that only
    // compared with what it last read would skip the write, and the next check would find the old
    // digit.
    EXPECT_TRUE(WriteCabToFile(ToWide(file.c_str()), read));
    ASCabDestroy(read);
    EXPECT_EQ(modeOf(), c.mode);
  }
  ForgetLastReadCab();
}

TEST_F(CabinetAccessTest, FilesThatAreNotSettingsGiveNoCabinet) {
  TempDir dir;
  struct Case {
    const char* name;
    // A std::string and not a pointer, because the binary case holds zero bytes and is built with
    // its explicit length of 10.
    std::string bytes;
  } cases[] = {
      {"plain.txt", "SplitMode=3\nOutputFolder=/tmp\n"},
      {"empty.cfs", ""},
      {"json-without-signature.cfs", "{\"entries\": {}}"},
      {"truncated.cfs", "{\"FolinarCabinet\": 1, \"entries\": {\"A\": {\"int\": 1}"},
      {"binary.cfs", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
  };
  for (const Case& c : cases) {
    std::string path = dir / c.name;
    testsupport::WriteFile(path, c.bytes);
    // The cases fail at different points: text that is no JSON, no content at all, valid JSON
    // lacking the FolinarCabinet member, JSON with its closing braces missing, and binary data.
    // All must answer null, not an empty cabinet.
    EXPECT_EQ(ReadCabFromFile(ToWide(path.c_str())), nullptr) << c.name;
    EXPECT_EQ(testsupport::ReadFile(path), c.bytes) << "reading must not change " << c.name;
  }
  EXPECT_EQ(ReadCabFromFile(ToWide((dir / "missing.cfs").c_str())), nullptr);
  EXPECT_EQ(ReadCabFromFile(ToWide(dir.path().c_str())), nullptr);  // a folder
}

// The example of docs/settings-file-format.md, read as written: every
// entry has the type and the value the page says, the group included.
TEST_F(CabinetAccessTest, TheDocumentedExampleReadsAsItSays) {
  TempDir dir;
  const std::string doc = testsupport::ReadFile(testsupport::SourceDir() + "/docs/settings-file-format.md");
  const size_t start = doc.find("```json\n");
  ASSERT_NE(start, std::string::npos);
  // The opening fence with its line break is 8 characters long, so the search for the closing
  // fence starts just behind it and cannot match the opening one. The same 8 is taken off the
  // length when the example is cut out.
  const size_t end = doc.find("```", start + 8);
  ASSERT_NE(end, std::string::npos);
  const std::string file = dir / "example.cfs";
  testsupport::WriteFile(file, doc.substr(start + 8, end - start - 8));
  ASCab read = ReadCabFromFile(ToWide(file.c_str()));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(ASCabGetBool(read, "AddBookmarks", false));
  CStringW author;
  CabGetText(author, "Author", read);
  EXPECT_EQ(author, CStringW(u"Zoë Müller"));
  EXPECT_EQ(ASCabGetAtom(read, "Compression", ASAtomNull), ASAtomFromString("Flate"));
  EXPECT_EQ(ASCabGetInt(read, "MaxPages", 0), 250);
  ASSERT_NE(ASCabGetString(read, "OutputFolder"), nullptr);
  EXPECT_STREQ(ASCabGetString(read, "OutputFolder"), "C:\\Users\\zoe\\Documents\\Split");
  EXPECT_EQ(ASCabGetDouble(read, "Margin", 0), 36.5);
  // This nested cabinet still belongs to the one read from the file, so only the outer one is
  // destroyed at the end.
  ASCab watermark = ASCabGetCab(read, "Watermark");
  ASSERT_NE(watermark, nullptr);
  EXPECT_EQ(ASCabGetDouble(watermark, "Opacity", 0), 0.25);
  CStringW text;
  CabGetText(text, "Text", watermark);
  EXPECT_EQ(text, CStringW(u"DRAFT"));
  ASTArraySize bytes = 0;
  const void* thumbnail = ASCabGetBinary(read, "Thumbnail", &bytes);
  ASSERT_EQ(bytes, 8);
  EXPECT_EQ(std::string(static_cast<const char*>(thumbnail), 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(ASCabGetType(read, "Reserved"), kASValueNull);
  // The group counts as one entry and its own items are not added, so an entry put into the
  // documented example at the top level must be checked here as well.
  EXPECT_EQ(ASCabNumEntries(read), 9);
  ASCabDestroy(read);
}

TEST_F(CabinetAccessTest, FailedWriteLeavesTheOldFileIntact) {
  TempDir dir;
  std::string file = dir / "Folinar.cfs";
  ASCabPutInt(cab, "Version", 1);
  ASSERT_TRUE(WriteCabToFile(ToWide(file.c_str()), cab));
  std::string before = testsupport::ReadFile(file);

  // The new settings are far larger than the file-size limit the writer
  // runs under, so the write fails part-way.
  std::string big(20000, 'x');
  CabPutTextA("Big", cab, big.c_str());
  // The limit is set in a child process because it applies to the whole process, and a lowered
  // hard limit could not in general be raised again for the later tests.
  pid_t pid = fork();
  if (pid == 0) {
    // Exceeding the file-size limit raises this signal, which by default kills the process.
    // Ignored, it lets the write call fail with an error that the writer can report.
    signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes are well below the 20000 characters of the new entry, so the limit is reached
    // before the settings are complete.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Leaves without running the exit handlers or flushing the output buffers copied from the
    // parent. The exit code carries the writer's answer, 1 for a failure.
    _exit(WriteCabToFile(ToWide(file.c_str()), cab) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the writer must report the failure";
  EXPECT_EQ(testsupport::ReadFile(file), before);
  // No temporary file is left behind.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  // Only the settings file itself may be in the folder, so the writer has to remove its partial
  // file when it fails.
  EXPECT_EQ(entries, 1);
  ASCab back = ReadCabFromFile(ToWide(file.c_str()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ASCabGetInt(back, "Version", 0), 1);
  ASCabDestroy(back);
}

TEST_F(CabinetAccessTest, WritingIntoAMissingFolderFails) {
  TempDir dir;
  std::string file = dir / "no-such-folder/Folinar.cfs";
  // The writer reports the missing folder as a failure; it must not create the folder to make the
  // write succeed.
  EXPECT_FALSE(WriteCabToFile(ToWide(file.c_str()), cab));
  EXPECT_FALSE(testsupport::FileExists(file));
}

}  // namespace
