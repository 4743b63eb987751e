// The PDF engine's font, image, compression, HTML and script libraries are
// opened on the first call into them, not at start-up. Each case runs in a fresh process
// (this program again, running only the hidden case below), since a process
// loads each library once.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "TestSupport.h"
#include "pd/Engine.h"

namespace {

const char* const kLateLibraries[] = {"libz.so.1",     "libharfbuzz.so.0", "libfreetype.so.6", "libjbig2dec.so.0",
                                      "libjpeg.so.62", "libopenjp2.so.7",  "libgumbo.so.1",    "libmujs.so.2"};

// The libraries above that the process maps, each followed by a space.
std::string MappedLateLibraries() {
  std::ifstream maps("/proc/self/maps");
  const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  std::string found;
  for (const char* file : kLateLibraries)
    if (all.find(std::string("/") + file) != std::string::npos) found += std::string(file) + " ";
  return found;
}

// Nothing compressed is still a zlib stream: its header, an empty last
// block and its check, 8 bytes; 0 when the engine fails.
size_t DeflatedLengthOfNothing(fz_context* ctx) {
  unsigned char deflated[64];
  size_t length = sizeof deflated;
  fz_try(ctx) fz_deflate(ctx, deflated, &length, deflated, 0, FZ_DEFLATE_DEFAULT);
  fz_catch(ctx) length = 0;
  return length;
}

testsupport::CommandResult RunChild(const std::string& missing) {
  return testsupport::Run(
      {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=LateLinkedChild.DISABLED_Run"},
      {"FOLINAR_LATE_CASE=1", "FOLINAR_MISSING_LIBRARY=" + missing});
}

// A process with the host library maps none of them until the engine
// compresses something (then zlib alone) or reads a font (then FreeType,
// and still none of the image or script libraries). FreeType taken away,
// reading a font ends the run as a missing linked library ends it: status
// 127 and the library's name.
TEST(LateLinked, EngineLibrariesOpenAtTheFirstCallOrEndTheRunNamingThem) {
  auto loaded = RunChild("libnothing.so.1");
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_NE(loaded.out.find("at start: []"), std::string::npos) << loaded.out;
  EXPECT_NE(loaded.out.find("deflated 0 bytes: 8"), std::string::npos) << loaded.out;
  EXPECT_NE(loaded.out.find("after deflating: [libz.so.1 ]"), std::string::npos) << loaded.out;
  EXPECT_NE(loaded.out.find("font read"), std::string::npos) << loaded.out;
  const size_t after = loaded.out.find("after a font: [");
  ASSERT_NE(after, std::string::npos) << loaded.out;
  const std::string then = loaded.out.substr(after, loaded.out.find(']', after) - after);
  EXPECT_NE(then.find("libfreetype.so.6 "), std::string::npos) << then;
  for (const char* unused : {"libjbig2dec.so.0", "libjpeg.so.62", "libopenjp2.so.7", "libgumbo.so.1", "libmujs.so.2"})
    EXPECT_EQ(then.find(unused), std::string::npos) << then;

  auto refused = RunChild("libfreetype.so.6");
  EXPECT_EQ(refused.status, 127) << refused.out;
  EXPECT_NE(refused.err.find("cannot load libfreetype.so.6"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out.find("font read"), std::string::npos) << refused.out;
}

// The body the case above runs in a process of its own; skipped when the
// variable is not set.
TEST(LateLinkedChild, DISABLED_Run) {
  if (!std::getenv("FOLINAR_LATE_CASE")) GTEST_SKIP();
  std::printf("at start: [%s]\n", MappedLateLibraries().c_str());
  std::fflush(stdout);
  fz_context* ctx = host::Engine();
  std::printf("deflated 0 bytes: %zu\n", DeflatedLengthOfNothing(ctx));
  std::printf("after deflating: [%s]\n", MappedLateLibraries().c_str());
  fz_font* font = nullptr;
  fz_try(ctx) font = fz_new_base14_font(ctx, "Helvetica");
  fz_catch(ctx) font = nullptr;
  std::printf("font %s\n", font ? "read" : "not read");
  fz_drop_font(ctx, font);
  std::printf("after a font: [%s]\n", MappedLateLibraries().c_str());
}

}  // namespace
