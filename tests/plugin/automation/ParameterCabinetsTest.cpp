// Parameter cabinets come from sequence files people write by hand. Every
// settings record a batch command reads is given its own saved cabinet
// with one entry at a time removed or replaced by a value of each other
// type (sub-cabinets included, a few levels deep): reading it must never
// crash and never take a count from the file as a size to allocate. A host
// error is an allowed answer (the command then ends in error).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "BatchTestSupport.h"
#include "document/TextConversion.h"
#include "merge/MergeByNameSettings.h"
#include "merge/MergeCommand.h"
#include "pageops/AutoRenameSettings.h"
#include "pageops/DuplicatePagesSettings.h"
#include "pageops/TextSearchExtractSettings.h"
#include "split/SplitCommand.h"

using batchtest::CabPtr;

namespace {

using Path = std::vector<std::string>;

void CollectPaths(ASConstCab cab, const Path& prefix, int depth, std::vector<Path>& out) {
  struct Walk {
    const Path* prefix;
    int depth;
    std::vector<Path>* out;
  } walk{&prefix, depth, &out};
  ASCabEnum(
      cab,
      [](ASConstCab c, const char* key, ASCabValueType type, void* data) -> ASBool {
        auto* w = static_cast<Walk*>(data);
        Path path = *w->prefix;
        path.push_back(key);
        w->out->push_back(path);
        if (type == kASValueCabinet && w->depth > 0) CollectPaths(ASCabGetCab(c, key), path, w->depth - 1, *w->out);
        return true;
      },
      &walk);
}

// The cabinet that holds the last key of the path, inside root.
ASCab ParentOf(ASCab root, const Path& path) {
  ASCab cab = root;
  for (size_t i = 0; i + 1 < path.size() && cab; ++i) cab = ASCabGetCab(cab, path[i].c_str());
  return cab;
}

char* HostString(const char* text) {
  char* s = static_cast<char*>(ASmalloc(std::strlen(text) + 1));
  std::strcpy(s, text);
  return s;
}

// The replacements tried for every entry.
const std::vector<std::pair<const char*, std::function<void(ASCab, const char*)>>>& Replacements() {
  static const std::vector<std::pair<const char*, std::function<void(ASCab, const char*)>>> all = {
      {"removed", [](ASCab c, const char* k) { ASCabRemove(c, k); }},
      {"int -1", [](ASCab c, const char* k) { ASCabPutInt(c, k, -1); }},
      {"int max", [](ASCab c, const char* k) { ASCabPutInt(c, k, INT_MAX); }},
      {"int min", [](ASCab c, const char* k) { ASCabPutInt(c, k, INT_MIN); }},
      {"bool", [](ASCab c, const char* k) { ASCabPutBool(c, k, true); }},
      {"double", [](ASCab c, const char* k) { ASCabPutDouble(c, k, 1e300); }},
      {"text", [](ASCab c, const char* k) { ASCabPutText(c, k, CreateASTextA("12")); }},
      {"string", [](ASCab c, const char* k) { ASCabPutString(c, k, HostString("12")); }},
      {"atom", [](ASCab c, const char* k) { ASCabPutAtom(c, k, ASAtomFromString("x")); }},
      {"empty cabinet", [](ASCab c, const char* k) { ASCabPutCab(c, k, ASCabNew()); }},
      {"cabinet of counts",
       [](ASCab c, const char* k) {
         ASCab sub = ASCabNew();
         ASCabPutInt(sub, "NumItems", INT_MAX);
         ASCabPutBool(sub, "0", true);
         ASCabPutCab(c, k, sub);
       }},
      {"null", [](ASCab c, const char* k) { ASCabPutNull(c, k); }},
  };
  return all;
}

struct Record {
  const char* name;
  std::function<void(ASCab)> save;
  std::function<void(ASConstCab)> load;
};

class ParameterCabinetsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
};

TEST_F(ParameterCabinetsTest, EveryEntryWrongOrMissingReadsWithoutACrash) {
  const Record records[] = {
      {"split",
       [](ASCab c) {
         // Two output documents, one with a page range and a property.
         CSplitCommand command;
         CGroupOfPageRanges first;
         CRangeOfPages range;
         range.StartPage = 2;
         range.NumPages = 3;
         first.Ranges.Add(range);
         first.FilenameW = u"first";
         first.SetEmailTo("a@example.org");
         command.OutputDocuments.Add(first);
         command.OutputDocuments.Add(CGroupOfPageRanges());
         command.SaveToCab(c);
       },
       [](ASConstCab c) { CSplitCommand().LoadFromCab(c); }},
      {"merge", [](ASCab c) { MergeCommand().SaveToCab(c); }, [](ASConstCab c) { MergeCommand().LoadFromCab(c); }},
      {"merge by name", [](ASCab c) { CMergeByNameSettings().SaveToCab(c); },
       [](ASConstCab c) { CMergeByNameSettings().LoadFromCab(c); }},
      {"text search", [](ASCab c) { CTextSearchExtractSettings().SaveToCab(c); },
       [](ASConstCab c) { CTextSearchExtractSettings().LoadFromCab(c); }},
      {"duplicate pages", [](ASCab c) { CDuplicatePagesSettings().SaveToCab(c); },
       [](ASConstCab c) { CDuplicatePagesSettings().LoadFromCab(c); }},
      {"auto-rename", [](ASCab c) { CAutoRenameSettings().SaveToCab(c); },
       [](ASConstCab c) { CAutoRenameSettings().LoadFromCab(c); }},
  };
  for (const Record& record : records) {
    CabPtr saved = batchtest::NewCab();
    record.save(saved.get());
    // Counts above the numbered entries present.
    if (ASCabKnown(saved.get(), "NumOutputFiles")) {
      ASSERT_TRUE(ASCabKnown(saved.get(), "Doc1"));
      ASCabPutInt(saved.get(), "NumOutputFiles", 5);
    }
    std::vector<Path> paths;
    CollectPaths(saved.get(), {}, 3, paths);
    ASSERT_FALSE(paths.empty()) << record.name;
    int loads = 0;
    for (const Path& path : paths) {
      for (const auto& [what, replace] : Replacements()) {
        CabPtr cab(ASCabDup(saved.get()));
        ASCab parent = ParentOf(cab.get(), path);
        ASSERT_NE(parent, nullptr);
        replace(parent, path.back().c_str());
        try {
          record.load(cab.get());
        } catch (const ASHostError&) {
          // An error the command reports; not a crash.
        }
        ++loads;
      }
    }
    // The empty cabinet reads as the defaults.
    CabPtr empty = batchtest::NewCab();
    EXPECT_NO_THROW(record.load(empty.get())) << record.name;
    EXPECT_GT(loads, 0) << record.name;
  }
}

}  // namespace
