// The zip kit unpacks an archive it read into memory exactly as one it
// reads through its file (archives above its memory bound): the same files
// with the same bytes and digests, the same refusals (unsafe names, links,
// encryption, entries that share their data), the same failure for a
// damaged archive, and the archive itself untouched.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "win/ZipKit.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  bool opened = false;
  int written = 0;
  std::string error;
  std::vector<std::string> files;     // "path bytes digest", path below the folder
  std::vector<std::string> onDisk;    // "path digest" of what the folder holds
  std::vector<std::string> refusals;  // "name: reason (kind)"
};

std::string Hex(const unsigned char* digest) {
  std::string out;
  char two[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    out += two;
  }
  return out;
}

Outcome Unpack(const std::string& zip, const std::string& folder, uint64_t memoryBytes,
               std::vector<std::string>* renamings = nullptr) {
  Outcome o;
  CkZip kit;
  kit.put_Utf8(true);
  kit.MemoryBytes = memoryBytes;
  o.opened = kit.OpenZip(zip.c_str());
  o.error = kit.lastErrorText();
  if (!o.opened) return o;
  o.written = kit.Unzip(folder.c_str());
  for (const CkZip::Written& file : kit.WrittenFiles())
    o.files.push_back(file.Path.substr(folder.size()) + " " + std::to_string(file.Bytes) + " " + Hex(file.Md5));
  for (const CkZip::Refusal& refusal : kit.Refusals())
    o.refusals.push_back(refusal.Name + ": " + refusal.Reason + " (" + std::to_string(refusal.What) + ")");
  if (renamings)
    for (const CkZip::Renaming& renaming : kit.Renamings())
      renamings->push_back(renaming.Name + " -> " + renaming.Path + ": " + renaming.Reason);
  if (fs::exists(folder))
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      auto md5 = testsupport::Run({"md5sum", entry.path().string()});
      o.onDisk.push_back(entry.path().string().substr(folder.size()) + " " + md5.out.substr(0, 32));
    }
  std::sort(o.files.begin(), o.files.end());
  std::sort(o.onDisk.begin(), o.onDisk.end());
  return o;
}

TEST(ZipKit, AnArchiveReadIntoMemoryUnpacksAsOneReadThroughItsFile) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "in");
  const std::vector<std::string> fixtures = {"unsafe", "overlap", "nested"};
  std::vector<std::string> args = {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/zip_fixtures.py",
                                   dir / "in"};
  args.insert(args.end(), fixtures.begin(), fixtures.end());
  ASSERT_EQ(testsupport::Run(args).status, 0);
  // A damaged archive: its end cut off.
  std::string whole = testsupport::ReadFile(dir / "in/unsafe.zip");
  std::ofstream(dir / "in/cut.zip", std::ios::binary) << whole.substr(0, whole.size() - 30);

  for (const std::string& name :
       {std::string("unsafe"), std::string("overlap"), std::string("nested"), std::string("cut")}) {
    SCOPED_TRACE(name);
    std::string zip = dir / ("in/" + name + ".zip");
    std::string before = testsupport::ReadFile(zip);
    Outcome memory = Unpack(zip, dir / (name + ".memory"), 64ull << 20);
    Outcome file = Unpack(zip, dir / (name + ".file"), 0);
    EXPECT_EQ(memory.opened, file.opened);
    EXPECT_EQ(memory.error, file.error);
    EXPECT_EQ(memory.written, file.written);
    EXPECT_EQ(memory.files, file.files);
    EXPECT_EQ(memory.onDisk, file.onDisk);
    EXPECT_EQ(memory.refusals, file.refusals);
    EXPECT_EQ(testsupport::ReadFile(zip), before);
    if (name == "cut") {
      EXPECT_FALSE(memory.opened);
    } else {
      EXPECT_TRUE(memory.opened) << memory.error;
      EXPECT_GT(memory.written, 0);
      EXPECT_EQ(memory.files.size(), memory.onDisk.size());
    }
    // Entries that share one stream: the first is unpacked, the others
    // refused as overlapping.
    if (name == "overlap") {
      EXPECT_EQ(memory.written, 1);
      EXPECT_EQ(memory.refusals.size(), 299u);
    }
  }
}

// An archive of more folders than may stay open, its entries in turns
// over them, one folder's name taken by a file: folders closed to make
// room and opened again give every entry the place it gets when all stay
// open, the renamed folder's entries included.
TEST(ZipKit, FoldersClosedToMakeRoomTakeTheirEntriesWhereTheyWent) {
  testsupport::TempDir dir;
  const std::string zip = dir / "turns.zip";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c",
                              "import sys, zipfile\n"
                              "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                              "    z.writestr('f007', 'a file of a folder\\'s name')\n"
                              "    for r in range(3):\n"
                              "        for f in range(300):\n"
                              "            z.writestr('f%03d/g%d/a%d.txt' % (f, f % 3, r), 'f %d r %d' % (f, r))\n",
                              zip})
                .status,
            0);
  std::vector<std::string> allOpenRenamed, fewOpenRenamed;
  Outcome allOpen = Unpack(zip, dir / "all", 64ull << 20, &allOpenRenamed);
  // Room for 128 folders: each is closed before its next entry comes.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  Outcome fewOpen = Unpack(zip, dir / "few", 64ull << 20, &fewOpenRenamed);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

  ASSERT_TRUE(fewOpen.opened) << fewOpen.error;
  EXPECT_EQ(fewOpen.written, 901);
  EXPECT_EQ(fewOpen.files, allOpen.files);
  EXPECT_EQ(fewOpen.onDisk, allOpen.onDisk);
  EXPECT_TRUE(fewOpen.refusals.empty());
  EXPECT_EQ(fewOpenRenamed, allOpenRenamed);
  const std::vector<std::string> renamed = {"f007/g1/a0.txt -> f007_1/g1/a0.txt: a file of its folder's name exists",
                                            "f007/g1/a1.txt -> f007_1/g1/a1.txt: a file of its folder's name exists",
                                            "f007/g1/a2.txt -> f007_1/g1/a2.txt: a file of its folder's name exists"};
  EXPECT_EQ(fewOpenRenamed, renamed);
  for (const std::string& file : fewOpen.onDisk) EXPECT_NE(file.rfind("/f007/", 0), 0u) << file;
}

}  // namespace
