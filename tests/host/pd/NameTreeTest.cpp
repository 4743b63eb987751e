// Name trees at size and when damaged: leaves split above a fixed size,
// /Limits right on every node as qpdf reads them, lookups through nodes
// that cannot be used, removals keeping /Limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "../HostFiles.h"
#include "TestSupport.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"
#include "pd/Engine.h"

using namespace hostimpl;
using nlohmann::json;

namespace {

CosObj Get(PDNameTree tree, const std::string& key) {
  return PDNameTreeGet(tree, key.data(), static_cast<ASInt32>(key.size()));
}

// qpdf's objects of a written file, and the name tree under Root/Names/Dests
// walked from them.
struct TreeOnDisk {
  json objects;
  std::vector<std::string> keys;  // in tree order
  int maxLeaf = 0;
  int depth = 0;
  bool limitsRight = true;
  std::string why;

  explicit TreeOnDisk(const std::string& path) {
    auto check = testsupport::Run({"qpdf", "--check", path});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    auto r = testsupport::Run({"qpdf", "--json", "--json-key=qpdf", path});
    EXPECT_EQ(r.status, 0) << r.err;
    objects = json::parse(r.out)["qpdf"][1];
    const json& trailer = objects["trailer"]["value"];
    const json& root = Obj(trailer["/Root"]);
    const json& names = Obj(root["/Names"]);
    Walk(names["/Dests"], 0, true);
  }
  const json& Obj(const json& ref) const {
    static const json none;
    if (!ref.is_string()) return ref;
    std::string key = "obj:" + ref.get<std::string>();
    return objects.contains(key) ? objects[key]["value"] : none;
  }
  static std::string Text(const json& s) {
    std::string v = s.get<std::string>();
    return v.rfind("u:", 0) == 0 ? v.substr(2) : v;
  }
  // Walks a node; answers its first and last keys.
  std::pair<std::string, std::string> Walk(const json& ref, int level, bool isRoot) {
    depth = std::max(depth, level);
    const json& node = Obj(ref);
    std::string first, last;
    if (node.contains("/Names")) {
      const json& items = node["/Names"];
      maxLeaf = std::max(maxLeaf, static_cast<int>(items.size() / 2));
      for (size_t i = 0; i < items.size(); i += 2) keys.push_back(Text(items[i]));
      if (!items.empty()) first = Text(items[0]), last = Text(items[items.size() - 2]);
    }
    if (node.contains("/Kids")) {
      EXPECT_LE(static_cast<int>(node["/Kids"].size()), 64);
      for (const json& kid : node["/Kids"]) {
        auto [f, l] = Walk(kid, level + 1, false);
        if (first.empty()) first = f;
        if (!l.empty()) last = l;
      }
    }
    if (!isRoot && first.empty()) {
      // An emptied node carries no /Limits.
      if (node.contains("/Limits")) limitsRight = false, why = "limits on an empty node";
    } else if (!isRoot) {
      const json& limits = node["/Limits"];
      if (!limits.is_array() || limits.size() != 2 || Text(limits[0]) != first || Text(limits[1]) != last) {
        limitsRight = false;
        why = "limits " + limits.dump() + " for " + first + ".." + last;
      }
    }
    return {first, last};
  }
};

// Ten thousand names put in shuffled order: leaves of at most 64 names, a
// tree more than one level deep, every key sorted and found, /Limits right;
// removing names keeps them right.
TEST(NameTreeTest, LargeTreesSplitLeavesAndKeepLimits) {
  testsupport::TempDir dir;
  PDDoc doc = PDDocCreate();
  PDNameTree tree = PDDocCreateNameTree(doc, ASAtomFromString("Dests"));
  CosDoc cos = PDDocGetCosDoc(doc);
  std::vector<std::string> keys;
  for (int i = 0; i < 10000; ++i) keys.push_back("n" + std::to_string(i * 7919 % 10007));
  std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
  for (size_t i = 0; i < keys.size(); ++i)
    PDNameTreePut(tree, CosNewString(cos, false, keys[i].data(), static_cast<ASTArraySize>(keys[i].size())),
                  CosNewInteger(cos, false, static_cast<ASInt32>(i)));
  // A put of a known key replaces its value.
  PDNameTreePut(tree, CosNewString(cos, false, keys[0].data(), static_cast<ASTArraySize>(keys[0].size())),
                CosNewInteger(cos, false, -1));
  for (size_t i = 0; i < keys.size(); ++i)
    ASSERT_EQ(CosIntegerValue(Get(tree, keys[i])), i == 0 ? -1 : static_cast<ASInt32>(i)) << keys[i];
  EXPECT_EQ(CosObjGetType(Get(tree, "n-missing")), CosNull);

  // Enumeration goes through the kids in key order, and ends when asked.
  struct Enumerated {
    std::vector<std::string> keys;
    size_t stopAt;
  };
  auto collect = [](CosObj key, CosObj, void* data) -> ASBool {
    auto* e = static_cast<Enumerated*>(data);
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(key, &n);
    e->keys.emplace_back(bytes, static_cast<size_t>(n));
    return e->keys.size() < e->stopAt;
  };
  {
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    Enumerated all{{}, sorted.size() + 1}, some{{}, 100};
    PDNameTreeEnum(tree, collect, &all);
    EXPECT_EQ(all.keys, sorted);
    PDNameTreeEnum(tree, collect, &some);
    EXPECT_EQ(some.keys, std::vector<std::string>(sorted.begin(), sorted.begin() + 100));
  }

  std::string path = dir / "names.pdf";
  hostfiles::SaveCopy(doc, path);
  {
    TreeOnDisk disk(path);
    EXPECT_TRUE(disk.limitsRight) << disk.why;
    EXPECT_LE(disk.maxLeaf, 64);
    EXPECT_GE(disk.depth, 2);
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(disk.keys, sorted);
  }

  // The smallest and largest keys go, and every other key of the rest.
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> removed{sorted.front(), sorted.back()};
  for (size_t i = 1; i + 1 < sorted.size(); i += 2) removed.push_back(sorted[i]);
  for (const std::string& k : removed)
    ASSERT_TRUE(PDNameTreeRemove(tree, k.data(), static_cast<ASInt32>(k.size()))) << k;
  EXPECT_FALSE(PDNameTreeRemove(tree, removed[0].data(), static_cast<ASInt32>(removed[0].size())));
  EXPECT_EQ(CosObjGetType(Get(tree, sorted[1])), CosNull);
  EXPECT_EQ(CosObjGetType(Get(tree, sorted[2])), CosInteger);
  // Every key looked up (the tree gets its lookup index on the way), then
  // more removals and puts of removed keys between lookups: the answers
  // follow each change.
  std::map<std::string, int> expected;
  for (size_t i = 0; i < keys.size(); ++i) expected[keys[i]] = i == 0 ? -1 : static_cast<int>(i);
  for (const std::string& k : removed) expected.erase(k);
  auto checkAll = [&](const char* when) {
    for (const std::string& k : keys) {
      auto it = expected.find(k);
      CosObj v = Get(tree, k);
      if (it == expected.end()) ASSERT_EQ(CosObjGetType(v), CosNull) << k << " " << when;
      else ASSERT_EQ(CosIntegerValue(v), it->second) << k << " " << when;
    }
  };
  checkAll("after the removals");
  std::mt19937 pick(11);
  for (int step = 0; step < 3000; ++step) {
    const std::string& k = keys[pick() % keys.size()];
    if (expected.count(k)) {
      ASSERT_TRUE(PDNameTreeRemove(tree, k.data(), static_cast<ASInt32>(k.size()))) << k;
      expected.erase(k);
    } else {
      PDNameTreePut(tree, CosNewString(cos, false, k.data(), static_cast<ASTArraySize>(k.size())),
                    CosNewInteger(cos, false, 100000 + step));
      expected[k] = 100000 + step;
    }
    if (step % 100 == 0) checkAll("between changes");
  }
  checkAll("after the changes");
  std::string after = dir / "removed.pdf";
  hostfiles::SaveCopy(doc, after);
  TreeOnDisk disk(after);
  EXPECT_TRUE(disk.limitsRight) << disk.why;
  EXPECT_EQ(disk.keys.size(), expected.size());
  PDDocClose(doc);
}

// A tree with a kid that is no dictionary, a loop back to the root and a
// leaf without /Limits: names in the usable leaves are found, others are
// not, puts still land, nothing crashes.
TEST(NameTreeTest, DamagedNodesAreSkipped) {
  testsupport::TempDir dir;
  std::string path = dir / "damaged.pdf";
  auto r = testsupport::Run({"python3", testsupport::SourceDir() + "/tests/fixtures/scale_fixtures.py", "names", path});
  ASSERT_EQ(r.status, 0) << r.err;
  PDDoc doc = hostfiles::OpenPdf(path);
  PDNameTree tree = PDDocGetNameTree(doc, ASAtomFromString("Dests"));
  ASSERT_TRUE(PDNameTreeIsValid(tree));
  // Looked up often enough that a lookup index is tried over the damaged
  // tree: the answers stay the walk's.
  for (int round = 0; round < 5; ++round) {
    for (const char* key : {"a000", "a049", "b050", "b099", "c000", "c049"})
      EXPECT_EQ(CosObjGetType(Get(tree, key)), CosArray) << key;
    for (const char* key : {"a050", "b100", "d000", ""}) EXPECT_EQ(CosObjGetType(Get(tree, key)), CosNull) << key;
  }
  CosDoc cos = PDDocGetCosDoc(doc);
  PDNameTreePut(tree, CosNewString(cos, false, "b0505", 5), CosNewInteger(cos, false, 7));
  EXPECT_EQ(CosIntegerValue(Get(tree, "b0505")), 7);
  EXPECT_TRUE(PDNameTreeRemove(tree, "c010", 4));
  EXPECT_EQ(CosObjGetType(Get(tree, "c010")), CosNull);
  // Named destinations resolve through the same tree.
  PDViewDestination resolved = PDViewDestResolve(CosNewString(cos, false, "c049", 4), doc);
  EXPECT_TRUE(PDViewDestIsValid(resolved));
  PDDocClose(doc);
}

// Trees read from files and looked up many times (a tree looked up often
// gets a lookup index): the answers stay the walk's, also where wrong
// /Limits hide names from it, and follow puts, removals and a save that
// renumbers objects.
TEST(NameTreeTest, RepeatedLookupsKeepTheWalksAnswers) {
  testsupport::TempDir dir;
  struct Case {
    const char* limits;
    const char* key;
    bool found;
  } cases[] = {
      {"right", "x000", true},  {"right", "x063", true},  {"right", "y020", true},  {"right", "y063", true},
      {"right", "x064", false}, {"right", "w", false},    {"right", "z", false},    {"wrong", "x063", true},
      {"wrong", "y010", true},  {"wrong", "y011", false}, {"wrong", "y063", false},
  };
  for (const char* limits : {"right", "wrong"}) {
    std::string path = dir / (std::string(limits) + ".pdf");
    auto r = testsupport::Run(
        {"python3", testsupport::SourceDir() + "/tests/fixtures/scale_fixtures.py", "limits", path, limits});
    ASSERT_EQ(r.status, 0) << r.err;
    PDDoc doc = hostfiles::OpenPdf(path);
    PDNameTree tree = PDDocGetNameTree(doc, ASAtomFromString("Dests"));
    ASSERT_TRUE(PDNameTreeIsValid(tree));
    for (int round = 0; round < 40; ++round)
      for (const Case& c : cases) {
        if (std::string(c.limits) != limits) continue;
        CosObj value = Get(tree, c.key);
        ASSERT_EQ(CosObjGetType(value), c.found ? CosInteger : CosNull) << limits << " " << c.key << " round " << round;
        if (c.found) {
          EXPECT_EQ(CosIntegerValue(value), std::atoi(c.key + 1));
        }
      }
    // Changes through the tree's calls are seen at once.
    CosDoc cos = PDDocGetCosDoc(doc);
    PDNameTreePut(tree, CosNewString(cos, false, "x0305", 5), CosNewInteger(cos, false, 305));
    PDNameTreePut(tree, CosNewString(cos, false, "x001", 4), CosNewInteger(cos, false, -1));
    EXPECT_TRUE(PDNameTreeRemove(tree, "x002", 4));
    for (int round = 0; round < 20; ++round) {
      ASSERT_EQ(CosIntegerValue(Get(tree, "x0305")), 305) << limits;
      ASSERT_EQ(CosIntegerValue(Get(tree, "x001")), -1) << limits;
      ASSERT_EQ(CosObjGetType(Get(tree, "x002")), CosNull) << limits;
    }
    // A full save with garbage collection, then the same answers.
    ASPathName p = host::MakePath(dir / (std::string(limits) + "-saved.pdf"));
    PDDocSave(doc, PDSaveFull | PDSaveCollectGarbage, p, nullptr, nullptr, nullptr);
    ASFileSysReleasePath(nullptr, p);
    tree = PDDocGetNameTree(doc, ASAtomFromString("Dests"));
    for (int round = 0; round < 20; ++round) {
      ASSERT_EQ(CosIntegerValue(Get(tree, "x0305")), 305) << limits;
      ASSERT_EQ(CosIntegerValue(Get(tree, "x063")), 63) << limits;
      ASSERT_EQ(CosObjGetType(Get(tree, "y063")), std::string(limits) == "right" ? CosInteger : CosNull) << limits;
    }
    PDDocClose(doc);
  }
}

// A value a lookup hands out stays the caller's while the document is open:
// read after many lookups, after a put replacing it in the tree, a removal
// and a save that drops the lookup index, also when the plug-in got the
// same object another way too. Lookups answered by the index add nothing
// to the document's kept objects; the references are counted: a change
// in the tree lets go of exactly the tree's reference, and the close gives
// up every reference the host took (each value ends with only the test's
// own). Short keys and keys too long to sit in the index's slots alike.
TEST(NameTreeTest, ValuesHandedOutOutliveTheTreesChanges) {
  testsupport::TempDir dir;
  std::string path = dir / "long.pdf";
  auto r =
      testsupport::Run({"python3", testsupport::SourceDir() + "/tests/fixtures/scale_fixtures.py", "longnames", path});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string longKey = "a-destination-named-at-length-";
  struct Case {
    std::string key;
    int value;
    const char* change;  // what happens to its entry
  } cases[] = {
      {"k005", 5, "replaced"},       {longKey + "007", 1007, "replaced"},
      {"k009", 9, "removed"},        {longKey + "011", 1011, "removed"},
      {"k020", 20, "none"},          {longKey + "030", 1030, "none"},
      {"k040", 40, "also borrowed"},
  };
  fz_context* ctx = host::Engine();
  PDDoc doc = hostfiles::OpenPdf(path);
  CosDoc cos = PDDocGetCosDoc(doc);
  PDNameTree tree = PDDocGetNameTree(doc, ASAtomFromString("Dests"));
  ASSERT_TRUE(PDNameTreeIsValid(tree));
  auto put = [&](const std::string& key, int value) {
    PDNameTreePut(tree, CosNewString(cos, false, key.data(), key.size()), CosNewInteger(cos, false, value));
  };
  // A first change in each leaf: the engine then keeps a copy of the leaf
  // as read, which holds its values too; counted from here on, a change
  // moves only the references this is about.
  put(longKey + "0005", 1);
  put("k0205", 2);
  // Enough lookups of another name for the tree to be indexed: the cases'
  // values are handed out by the index alone.
  for (int round = 0; round < 20; ++round) ASSERT_EQ(CosIntegerValue(Get(tree, "k059")), 59);
  size_t kept = doc->cos.kept.size();
  std::vector<CosObj> held;
  for (int round = 0; round < 100; ++round)
    for (const Case& c : cases) {
      CosObj v = Get(tree, c.key);
      if (round == 0) held.push_back(v);
      ASSERT_EQ(host::CosPdf(v), host::CosPdf(held[&c - cases])) << c.key;
    }
  EXPECT_EQ(doc->cos.kept.size(), kept);
  // The test's own reference on each, to count the host's.
  std::vector<int> refs;
  for (CosObj v : held) refs.push_back(pdf_obj_refs(ctx, pdf_keep_obj(ctx, host::CosPdf(v))) - 1);
  auto refsOf = [&](size_t i) { return pdf_obj_refs(ctx, host::CosPdf(held[i])) - 1; };
  // "k040" reached through the leaf's array as well.
  CosObj leaf = CosArrayGet(CosDictGet(tree, ASAtomFromString("Kids")), 1);
  CosObj also = CosArrayGet(CosDictGet(leaf, ASAtomFromString("Names")), 2 * 41 + 1);  // after "k0205"
  ASSERT_EQ(host::CosPdf(also), host::CosPdf(held[6]));
  EXPECT_EQ(refsOf(6), refs[6] + 1);

  for (const Case& c : cases) {
    std::string what = c.change;
    if (what == "replaced") put(c.key, -c.value);
    if (what == "removed") {
      EXPECT_TRUE(PDNameTreeRemove(tree, c.key.data(), static_cast<ASInt32>(c.key.size())));
    }
  }
  auto check = [&](const char* when) {
    for (const Case& c : cases) {
      EXPECT_EQ(CosIntegerValue(held[&c - cases]), c.value) << c.key << " " << when;
      CosObj now = Get(tree, c.key);
      std::string what = c.change;
      if (what == "removed") EXPECT_EQ(CosObjGetType(now), CosNull) << c.key << " " << when;
      else EXPECT_EQ(CosIntegerValue(now), what == "replaced" ? -c.value : c.value) << c.key << " " << when;
    }
  };
  for (size_t i = 0; i < held.size(); ++i) {
    std::string what = cases[i].change;
    // The tree let go of its reference; the index's passed to the document.
    int expected = what == "replaced" || what == "removed" ? refs[i] - 1 : what == "none" ? refs[i] : refs[i] + 1;
    EXPECT_EQ(refsOf(i), expected) << cases[i].key;
  }
  check("after the changes");
  // Every key and value of the tree as it stands, to count after the close.
  std::vector<pdf_obj*> items;
  CosObj kids = CosDictGet(tree, ASAtomFromString("Kids"));
  for (ASTArraySize k = 0; k < CosArrayLength(kids); ++k) {
    CosObj names = CosDictGet(CosArrayGet(kids, k), ASAtomFromString("Names"));
    for (ASTArraySize i = 0; i < CosArrayLength(names); ++i) {
      pdf_obj* o = host::CosPdf(CosArrayGet(names, i));
      bool isHeld = std::any_of(held.begin(), held.end(), [&](CosObj v) { return host::CosPdf(v) == o; });
      if (!isHeld) items.push_back(pdf_keep_obj(ctx, o));
    }
  }
  EXPECT_EQ(items.size(), 2u * (122 - 2) - 3);  // less the three values held unchanged
  ASPathName p = host::MakePath(dir / "saved.pdf");
  PDDocSave(doc, PDSaveFull | PDSaveCollectGarbage, p, nullptr, nullptr, nullptr);
  ASFileSysReleasePath(nullptr, p);
  tree = PDDocGetNameTree(doc, ASAtomFromString("Dests"));
  for (int round = 0; round < 40; ++round) check("after the save");
  PDDocClose(doc);
  for (size_t i = 0; i < held.size(); ++i) {
    pdf_obj* o = host::CosPdf(held[i]);
    EXPECT_EQ(pdf_obj_refs(ctx, o), 1) << cases[i].key;
    pdf_drop_obj(ctx, o);
  }
  for (pdf_obj* o : items) {
    EXPECT_EQ(pdf_obj_refs(ctx, o), 1) << pdf_to_text_string(ctx, o);
    pdf_drop_obj(ctx, o);
  }
}

}  // namespace
