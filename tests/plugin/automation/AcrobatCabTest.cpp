// The cabinet wrapper: typed reads with defaults, empty wrappers that read
// nothing, and owning against borrowing wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "../PluginTestSupport.h"
#include "BatchTestSupport.h"
#include "automation/AcrobatCab.h"
#include "document/TextConversion.h"

namespace {

// Counts destroyed cabinets: MakeRoot stores a pointer entry whose destroy procedure is
// CountDestroy, so one more here means one more root cabinet was taken down.
int gDestroyed = 0;
void CountDestroy(void*) { ++gDestroyed; }

// A root cabinet of every kind of entry the readers meet.
ASCab MakeRoot() {
  // Seven top-level entries, the number the tests check; an entry added here changes the "entries"
  // case and the count read after the borrowing wrapper ends.
  ASCab root = ASCabNew();
  ASCabPutInt(root, "Count", 12);
  ASCabPutBool(root, "Flag", true);
  ASCabPutAtom(root, "Kind", ASAtomFromString("Split"));
  // The cabinet takes over this buffer and frees it, so it has to come from ASmalloc; 6 bytes hold
  // the five letters and the terminator.
  char* str = static_cast<char*>(ASmalloc(6));
  std::memcpy(str, "bytes", 6);
  ASCabPutString(root, "Str", str);
  ASCabPutText(root, "Text", CreateASTextA("Grüße"));
  ASCab sub = ASCabNew();
  ASCabPutInt(sub, "0", 5);
  ASCabPutCab(root, "Sub", sub);
  ASCabPutPointer(root, "Marker", "Marker", &gDestroyed, CountDestroy);
  return root;
}

class AcrobatCabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running without the plug-in loaded.
    ASSERT_TRUE(LoadPluginInProcess());
    gDestroyed = 0;
  }
};

TEST_F(AcrobatCabTest, ReadsOfAHeldAndOfAnEmptyWrapper) {
  CAcrobatCab root;
  root.Attach(MakeRoot());
  CAcrobatCab empty;

  // Each read answers "result|out value" as text; out values start as
  // "untouched" (-7, "old").
  using Read = std::function<std::string(const CAcrobatCab&)>;
  auto getInt = [](const char* key, ASInt32 def) -> Read {
    // Captures by value, since the reader outlives the call that made it; a reference to key or
    // def would dangle.
    return [=](const CAcrobatCab& cab) {
      ASInt32 v = -7;
      bool ok = cab.GetInt(key, v, def);
      return std::to_string(ok) + "|" + std::to_string(v);
    };
  };
  auto getString = [](const char* key) -> Read {
    return [=](const CAcrobatCab& cab) {
      CStringW v(u"old");
      bool ok = cab.GetString(key, v);
      return std::to_string(ok) + "|" + std::string(ToNarrow(v).GetString());
    };
  };
  auto getBool = [](const char* key, bool def) -> Read {
    return [=](const CAcrobatCab& cab) { return std::to_string(cab.GetBool(key, def)); };
  };
  auto getAtom = [](const char* key, const char* def) -> Read {
    return [=](const CAcrobatCab& cab) {
      ASAtom a = cab.GetAtom(key, def);
      return a == ASAtomNull ? std::string("null") : std::string(ASAtomGetString(a));
    };
  };
  auto getCab = [](const char* key) -> Read {
    return [=](const CAcrobatCab& cab) {
      // Made with 1 the target borrows, so at its end the sub-cabinet stays with the root for the
      // later cases.
      CAcrobatCab target(1);
      bool ok = cab.GetCab(key, target);
      return std::to_string(ok) + "|" + std::to_string(target.IsValid()) + "|" + std::to_string(target.GetNumEntries());
    };
  };
  struct Case {
    const char* what;
    Read read;
    // held is the answer of the filled wrapper, onEmpty that of the empty one. A missing key in a
    // held cabinet gives the default and still counts as read, so "None" with default 3 answers
    // "1|3"; the empty wrapper ignores the default, fails and leaves -7. A failed string read on a
    // held cabinet clears the old text, hence "0|" against "0|old".
    std::string held, onEmpty;
  } cases[] = {
      {"entries", [](const CAcrobatCab& c) { return std::to_string(c.GetNumEntries()); }, "7", "0"},
      {"valid", [](const CAcrobatCab& c) { return std::to_string(c.IsValid()); }, "1", "0"},
      {"int", getInt("Count", 3), "1|12", "0|-7"},
      {"int absent: the default", getInt("None", 3), "1|3", "0|-7"},
      {"int stored as text: the default", getInt("Text", 3), "1|3", "0|-7"},
      {"bool", getBool("Flag", false), "1", "0"},
      {"bool absent: the default", getBool("None", true), "1", "0"},
      {"atom", getAtom("Kind", "Merge"), "Split", "null"},
      {"atom absent: the default", getAtom("None", "Merge"), "Merge", "null"},
      {"string", getString("Str"), "1|bytes", "0|old"},
      {"text in the host's encoding", getString("Text"), "1|Grüße", "0|old"},
      {"integer is no string", getString("Count"), "0|", "0|old"},
      {"string absent", getString("None"), "0|", "0|old"},
      {"sub-cabinet", getCab("Sub"), "1|1|1", "0|0|0"},
      {"no sub-cabinet under the key", getCab("Count"), "0|0|0", "0|0|0"},
      {"sub-cabinet absent", getCab("None"), "0|0|0", "0|0|0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(root), c.held) << c.what;
    EXPECT_EQ(c.read(empty), c.onEmpty) << c.what;
  }

  // A target that misses is left empty, even when it held a cabinet.
  CAcrobatCab target(1);
  ASSERT_TRUE(root.GetCab("Sub", target));
  EXPECT_FALSE(root.GetCab("None", target));
  EXPECT_FALSE(target.IsValid());
  // An empty wrapper leaves the target as it was.
  ASSERT_TRUE(root.GetCab("Sub", target));
  EXPECT_FALSE(empty.GetCab("Sub", target));
  EXPECT_TRUE(target.IsValid());
}

TEST_F(AcrobatCabTest, OwningWrappersDestroyOnceAndBorrowingOnesNever) {
  ASCab cab = MakeRoot();
  {
    CAcrobatCab borrowing(1);
    borrowing.Attach(cab);
    // Releasing a borrowing wrapper changes nothing, even twice: it stays valid and the cabinet
    // keeps its entries.
    borrowing.Release();
    borrowing.Release();
    EXPECT_TRUE(borrowing.IsValid());
  }
  EXPECT_EQ(gDestroyed, 0);
  EXPECT_EQ(ASCabNumEntries(cab), 7);

  {
    // The same cabinet now gets its one owner, which frees what the borrowing block left alive.
    CAcrobatCab owning;
    owning.Attach(cab);
    // A sub-cabinet handed to an owning target is borrowed, never destroyed
    // twice.
    CAcrobatCab sub;
    ASSERT_TRUE(owning.GetCab("Sub", sub));
    EXPECT_TRUE(sub.IsBorrowed());
    sub.Release();
    owning.Release();
    EXPECT_FALSE(owning.IsValid());
    EXPECT_EQ(gDestroyed, 1);
    // The first Release emptied the wrapper, so neither this one nor the destructor raises the
    // count above 1.
    owning.Release();
  }
  EXPECT_EQ(gDestroyed, 1);

  {
    CAcrobatCab owning;
    owning.Attach(MakeRoot());
  }
  EXPECT_EQ(gDestroyed, 2) << "destroying an owning wrapper destroys its cabinet";
}

}  // namespace
