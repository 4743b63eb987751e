// Name trees at size and when damaged: leaves split above a fixed size,
// /Limits right on every node as qpdf reads them, lookups through nodes
// that cannot be used, removals keeping /Limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"

using namespace hostimpl;
using nlohmann::json;

namespace {

PDDoc Open(const std::string& path) {
  ASPathName p = host::MakePath(path);
  PDDoc d = PDDocOpen(p, nullptr, nullptr, true);
  ASFileSysReleasePath(nullptr, p);
  return d;
}

void SaveAs(PDDoc doc, const std::string& path) {
  ASPathName p = host::MakePath(path);
  PDDocSave(doc, PDSaveFull | PDSaveCopy, p, nullptr, nullptr, nullptr);
  ASFileSysReleasePath(nullptr, p);
}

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
  SaveAs(doc, path);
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
  std::string after = dir / "removed.pdf";
  SaveAs(doc, after);
  TreeOnDisk disk(after);
  EXPECT_TRUE(disk.limitsRight) << disk.why;
  EXPECT_EQ(disk.keys.size(), sorted.size() - removed.size());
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
  PDDoc doc = Open(path);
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
      {"right", "x000", true}, {"right", "x063", true}, {"right", "y020", true}, {"right", "y063", true},
      {"right", "x064", false}, {"right", "w", false},  {"right", "z", false},   {"wrong", "x063", true},
      {"wrong", "y010", true},  {"wrong", "y011", false}, {"wrong", "y063", false},
  };
  for (const char* limits : {"right", "wrong"}) {
    std::string path = dir / (std::string(limits) + ".pdf");
    auto r = testsupport::Run(
        {"python3", testsupport::SourceDir() + "/tests/fixtures/scale_fixtures.py", "limits", path, limits});
    ASSERT_EQ(r.status, 0) << r.err;
    PDDoc doc = Open(path);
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

}  // namespace
