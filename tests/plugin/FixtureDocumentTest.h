// A test over documents made once per suite by a fixture script (run with
// the folder to write into): each test opens fresh copies of them, and a
// copy whose bytes changed fails the test, since reading must not write.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"

// `Script` is the fixture script's path below the source folder.
template <const char* Script>
class FixtureDocumentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures = new testsupport::TempDir;
    auto r = testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/" + Script, fixtures->path()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete fixtures;
    fixtures = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  void TearDown() override {
    for (auto& d : docs) d->Close();
    for (const auto& [path, bytes] : originals) EXPECT_EQ(testsupport::ReadFile(path), bytes) << path << " was changed";
  }
  // A new copy of the fixture file, opened; with steady, once the clock
  // has passed its writing (what a second open of its file asks).
  CAcrobatDoc& Open(const std::string& name, bool steady = false) {
    std::string path = dir / (std::to_string(docs.size()) + "-" + name);
    std::ofstream(path, std::ios::binary) << testsupport::ReadFile(*fixtures / name);
    originals[path] = testsupport::ReadFile(path);
    if (steady) testsupport::WaitUntilTheClockPasses(path);
    docs.emplace_back(std::make_unique<CAcrobatDoc>());
    EXPECT_TRUE(docs.back()->Open(ToWide(CStringA(path.c_str()))));
    return *docs.back();
  }

  static inline testsupport::TempDir* fixtures = nullptr;
  testsupport::TempDir dir;
  std::vector<std::unique_ptr<CAcrobatDoc>> docs;
  std::map<std::string, std::string> originals;
};
