// Libraries opened on first use that a run cannot go on without: each case
// runs in a fresh process (this program again, running only the hidden case
// below), since a process loads each library once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "win/FontconfigLibrary.h"
#include "win/Gdi.h"
#include "win/IcuLibrary.h"

namespace {

struct LateCase {
  const char* name;
  const char* file;
  void (*load)();
};

const LateCase kCases[] = {
    {"icu", "libicuuc.so." U_ICU_VERSION_SHORT, [] { win::Icu(); }},
    // Drawing is reached through the drawing layer: a context made, text
    // drawn where it can be seen.
    {"drawing", "libcairo.so.2",
     [] {
       HDC dc = CreateCompatibleDC(nullptr);
       DeleteDC(dc);
     }},
    {"text drawing", "libpangocairo-1.0.so.0",
     [] {
       HDC dc = CreateCompatibleDC(nullptr);
       HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 20);
       HGDIOBJ old = SelectObject(dc, bitmap);
       TextOutA(dc, 0, 0, "Page", 4);
       SelectObject(dc, old);
       DeleteObject(bitmap);
       DeleteDC(dc);
     }},
    {"fontconfig", "libfontconfig.so.1", [] { win::Fontconfig(); }},
    // Text is measured with HarfBuzz, as every dialog measures it.
    {"text measuring", "libharfbuzz.so.0",
     [] {
       HDC dc = CreateCompatibleDC(nullptr);
       SIZE size{};
       GetTextExtentPoint32A(dc, "Page", 4, &size);
       DeleteDC(dc);
     }},
};

testsupport::CommandResult RunChild(const std::string& name, const std::string& missing) {
  return testsupport::Run(
      {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=LateLibraryChild.DISABLED_Run"},
      {"FOLINAR_LATE_CASE=" + name, "FOLINAR_MISSING_LIBRARY=" + missing});
}

// Each library loads by the file name a fresh system has (not a development
// link) with every function of its table; taken away, the run ends as a
// missing linked library ends it: status 127 and the library's name. Other
// libraries taken away do not matter to it.
TEST(LateLibrary, LoadsByItsRunTimeNameOrEndsTheRunNamingIt) {
  for (const LateCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string file = c.file;
    // Only the whole name counts: neither a shorter nor a longer one.
    auto loaded = RunChild(c.name, "libnothing.so.1:" + file.substr(0, file.size() - 1) + ":" + file + "0");
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_NE(loaded.out.find("loaded " + std::string(c.name)), std::string::npos) << loaded.out;
    for (const std::string& missing : {file, "libzip.so.4:" + file + ":libtiff.so.6"}) {
      auto refused = RunChild(c.name, missing);
      EXPECT_EQ(refused.status, 127) << refused.out;
      EXPECT_NE(refused.err.find("cannot load " + file), std::string::npos) << refused.err;
      EXPECT_EQ(refused.out.find("loaded "), std::string::npos) << refused.out;
    }
  }
}

// Text is measured from the font files: without pango or fontconfig to
// load, a context measures text and its font, as a dialog does, and draws
// where nothing can be seen (a paint nobody sees).
TEST(LateLibrary, TextIsMeasuredWithoutTheTextDrawingLibraries) {
  auto r = RunChild("measure", "libpangocairo-1.0.so.0:libfontconfig.so.1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("measured 25x13 13 5 97x39 1"), std::string::npos) << r.out;
}

// Runs with a command set the dialog font up at start, before anything is
// drawn, and may show no dialog at all: that set-up, and the stock objects
// it takes, load no drawing library.
TEST(LateLibrary, TheFontSetUpLoadsNoDrawingLibrary) {
  auto r = RunChild("font set-up", "libcairo.so.2:libpangocairo-1.0.so.0");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("set up"), std::string::npos) << r.out;
}

// The body the cases above run in a process of their own; skipped when the
// variable is not set.
TEST(LateLibraryChild, DISABLED_Run) {
  const char* name = std::getenv("FOLINAR_LATE_CASE");
  if (!name) GTEST_SKIP();
  if (std::string(name) == "font set-up") {
    win::StartFontSetUp();
    for (int stock : {DEFAULT_GUI_FONT, WHITE_BRUSH, BLACK_PEN}) EXPECT_NE(GetStockObject(stock), nullptr);
    std::printf("set up\n");
    return;
  }
  if (std::string(name) == "measure") {
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE size{};
    GetTextExtentPoint32A(dc, "Page", 4, &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    RECT box{0, 0, 100, 0};
    DrawTextA(dc, "Number of documents created: 5", -1, &box, DT_CALCRECT | DT_WORDBREAK);
    IntersectClipRect(dc, 0, 0, 0, 0);
    int drawn = DrawTextA(dc, "Page", -1, &box, DT_SINGLELINE);
    std::printf("measured %ldx%ld %ld %ld %ldx%ld %d\n", long(size.cx), long(size.cy), long(tm.tmHeight),
                long(tm.tmAveCharWidth), long(box.right), long(box.bottom), drawn == tm.tmHeight);
    DeleteDC(dc);
    return;
  }
  for (const LateCase& c : kCases) {
    if (std::string(name) != c.name) continue;
    c.load();
    std::printf("loaded %s\n", c.name);
  }
}

}  // namespace
