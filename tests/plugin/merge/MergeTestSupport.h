// Files and checks the merge tests share: inputs made by reportlab and by
// the hand-written fixture script, and what qpdf, pdftotext and our
// describe scripts read back from an output.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/ProgressMonitor.h"
#include "merge/MergeCommand.h"

namespace mergetest {

inline std::string Fixtures() { return std::string(FOLINAR_FIXTURE_DIR) + "/"; }

// A reportlab file whose pages say "<prefix><n>" (n from 1).
inline std::string MakeLabelled(const std::string& path, int pages, const std::string& prefix) {
  std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "for i in range(int(sys.argv[2])):\n"
      "    c.drawString(72, 300, sys.argv[3] + str(i + 1))\n"
      "    c.showPage()\n"
      "c.save()\n";
  auto r = testsupport::Run({testsupport::Python(), "-c", script, path, std::to_string(pages), prefix});
  EXPECT_EQ(r.status, 0) << r.err;
  return path;
}

// The hand-written input with outline, links, named destination, fields
// and an attachment (tests/fixtures/merge_fixtures.py).
inline std::string MakeRich(const std::string& path, const std::string& prefix, int pages, int outlineDepth) {
  auto r = testsupport::Run({testsupport::Python(), Fixtures() + "merge_fixtures.py", path, prefix,
                             std::to_string(pages), std::to_string(outlineDepth)});
  EXPECT_EQ(r.status, 0) << r.err;
  return path;
}

// A progress monitor that cancels once it is moved to the second step;
// it notes being hidden.
class CancelAtSecond final : public CProgressMonitorWrapper {
 public:
  BOOL Show() override { return TRUE; }
  void Hide() override { hidden = true; }
  void SetText(LPCWSTR) override {}
  void SetTitle(LPCWSTR) override {}
  BOOL SetRange(int) override { return TRUE; }
  BOOL SetPosition(int value) override {
    position = value;
    return TRUE;
  }
  bool IsCancelled() override { return position >= 2; }
  int position = 0;
  bool hidden = false;
};

// The first word of each page, "-" for a page without text; an encrypted
// file is opened with its password.
inline std::string Order(const std::string& path, const std::string& password = "") {
  return testsupport::FirstWordsOfPages(path, password);
}

// The UTF-8 text as UTF-16 bytes with their byte-order mark.
inline std::string Utf16Bytes(const std::string& utf8, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  const CStringW wide = ToWide(CStringA(utf8.c_str()));
  for (char16_t c : wide.GetStdString()) {
    char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

inline bool QpdfChecks(const std::string& path) {
  auto r = testsupport::Run({"qpdf", "--check", path});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return r.status == 0;
}

inline std::string Describe(const std::string& path, const char* script = "describe_links.py") {
  auto r = testsupport::Run({testsupport::Python(), Fixtures() + script, path, "--uri"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

inline std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

inline CCombineEntry Input(const std::string& path, const char* title = "") {
  CCombineEntry entry;
  entry.InputDocument = ToWide(CStringA(path.c_str()));
  entry.LastPage = -1;
  entry.BookmarkTitle = ToWide(CStringA(title));
  return entry;
}

inline std::string Join(const CStringArrayW& lines) {
  std::string out;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) out += std::string(ToNarrow(lines[i]).GetString()) + "\n";
  return out;
}

// "title@page" per outline item, two spaces of indent per level, as qpdf's
// JSON gives the outline.
std::string Outline(const std::string& path, const std::string& password = "");

}  // namespace mergetest
