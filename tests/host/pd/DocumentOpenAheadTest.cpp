// Files opened ahead on the host's own thread: the asker's next open of
// the same path takes the document where it is certainly what that open
// would give, and otherwise opens the file itself, with the same result
// and the same words as without the ask.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "../HostFiles.h"
#include "../RaisedCode.h"
#include "TestSupport.h"
#include "core/HostLog.h"
#include "pd/OpenAhead.h"
#include "win/System.h"

namespace {

void Ask(const std::string& path) {
  ASPathName p = host::MakePath(path);
  hostimpl::PDDocOpenAhead(p, nullptr);
  hostimpl::ASFileSysReleasePath(nullptr, p);
}

// What an open of the path gave: its page count (-1 where it raised, with
// the error), whether it was repaired, and whether it was the document
// opened ahead.
struct Opened {
  int pages = -1;
  ASErrorCode error = 0;
  bool repaired = false;
  bool taken = false;
};

Opened Open(const std::string& path, PDAuthProc auth = nullptr) {
  Opened opened;
  const unsigned long long before = host::OpenedAheadTaken();
  ASPathName p = host::MakePath(path);
  PDDoc doc = nullptr;
  opened.error = RaisedCode([&] { doc = hostimpl::PDDocOpen(p, nullptr, auth, true); });
  hostimpl::ASFileSysReleasePath(nullptr, p);
  opened.taken = host::OpenedAheadTaken() != before;
  if (!doc) return opened;
  opened.pages = hostimpl::PDDocGetNumPages(doc);
  opened.repaired = (hostimpl::PDDocGetFlags(doc) & PDDocWasRepaired) != 0;
  hostimpl::PDDocClose(doc);
  return opened;
}

ASBool OpenWithUserPassword(PDDoc d) { return hostimpl::PDDocAuthorize(d, pdPermOpen, const_cast<char*>("user")) != 0; }

// Pages 1-2 of each input copied into a new document, in turn, saved: the
// bytes a caller that opens one input after another writes.
std::string CopiedInTurn(const std::vector<std::string>& inputs, const std::string& out, bool ahead) {
  host::opensAheadAllowed = ahead;
  PDDoc merged = hostimpl::PDDocCreate();
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (i + 1 < inputs.size()) Ask(inputs[i + 1]);
    // Each open finds its file opened (a busy machine could let the open
    // come first, which then reads the file itself).
    if (ahead) host::SettleOpensAhead();
    PDDoc input = hostfiles::OpenPdf(inputs[i]);
    hostimpl::PDDocInsertPages(merged, hostimpl::PDDocGetNumPages(merged) - 1, input, 0, 2, PDInsertAll, nullptr,
                               nullptr, nullptr, nullptr);
    hostimpl::PDDocClose(input);
  }
  ASPathName p = host::MakePath(out);
  hostimpl::PDDocSave(merged, PDSaveFull, p, nullptr, nullptr, nullptr);
  hostimpl::ASFileSysReleasePath(nullptr, p);
  hostimpl::PDDocClose(merged);
  host::opensAheadAllowed = true;
  return testsupport::ReadFile(out);
}

class DocumentOpenAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One CPU: nothing is opened ahead, and there is nothing to see here.
    if (win::UsableCpus() < 2) GTEST_SKIP() << "opens ahead need two CPUs";
    testsupport::MakePdf(source, 3);
    testsupport::WaitUntilTheClockPasses(source);
  }
  testsupport::TempDir dir;
  std::string source = dir / "source.pdf";
};

TEST_F(DocumentOpenAheadTest, TheNextOpenTakesTheDocumentOpenedAhead) {
  Ask(source);
  host::SettleOpensAhead();
  Opened opened = Open(source);
  EXPECT_TRUE(opened.taken);
  EXPECT_EQ(opened.pages, 3);
  // Taken once: the next open reads the file itself.
  EXPECT_FALSE(Open(source).taken);

  // Two asks in a row (the file about to be opened and the one after) are
  // both kept; a third drops the first.
  const std::string second = dir / "second.pdf", third = dir / "third.pdf";
  testsupport::MakePdf(second, 4);
  testsupport::MakePdf(third, 5);
  testsupport::WaitUntilTheClockPasses(third);
  Ask(source);
  Ask(second);
  host::SettleOpensAhead();
  EXPECT_TRUE(Open(source).taken);
  EXPECT_TRUE(Open(second).taken);
  Ask(source);
  Ask(second);
  Ask(third);
  host::SettleOpensAhead();
  EXPECT_FALSE(Open(source).taken);
  EXPECT_TRUE(Open(second).taken);
  EXPECT_TRUE(Open(third).taken);
  // An ask for another file gives this one nothing.
  Ask(second);
  host::SettleOpensAhead();
  EXPECT_FALSE(Open(source).taken);
  EXPECT_TRUE(Open(second).taken);
}

// Wherever the document opened ahead could differ from what the open gives
// now, or the open has something to say or ask, it is not taken: the open
// reads the file itself, as without the ask.
TEST_F(DocumentOpenAheadTest, NotTakenWhereTheOpenCouldGiveOrSayOtherwise) {
  const std::string bytes = testsupport::ReadFile(source);
  const std::string locked = dir / "locked.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "user", "owner", "256", "--", source, locked}).status, 0);
  struct Case {
    const char* what;
    std::string file;
    std::function<void()> before;  // before the ask
    std::function<void()> after;   // between the ask and the open
    Opened expected;
    PDAuthProc auth = nullptr;
  } cases[] = {
      {"written again after the ask (5 pages now)", source, nullptr,
       [&] {
         testsupport::MakePdf(source, 5);
         // A file system of coarse times may show the same times: the
         // size differs.
       },
       Opened{5, 0, false, false}},
      {"replaced after the ask", source, nullptr,
       [&] {
         testsupport::MakePdf(dir / "other.pdf", 4);
         ASSERT_EQ(::rename((dir / "other.pdf").c_str(), source.c_str()), 0);
       },
       Opened{4, 0, false, false}},
      {"damaged: repaired by the open", source,
       [&] {
         testsupport::WriteFile(source, bytes.substr(0, bytes.rfind("startxref")) + "startxref\n12\n%%EOF\n");
         testsupport::WaitUntilTheClockPasses(source);
       },
       nullptr, Opened{3, 0, true, false}},
      {"needs a password, not given", locked, [&] { testsupport::WaitUntilTheClockPasses(locked); }, nullptr,
       Opened{-1, pdErrNeedPassword, false, false}},
      {"needs a password, given", locked, nullptr, nullptr, Opened{3, 0, false, false}, OpenWithUserPassword},
      {"no PDF", dir / "note.txt",
       [&] {
         testsupport::WriteFile(dir / "note.txt", "not a PDF at all\n");
         testsupport::WaitUntilTheClockPasses(dir / "note.txt");
       },
       nullptr, Opened{-1, pdErrNotPDF, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(source, bytes);
    testsupport::WaitUntilTheClockPasses(source);
    if (c.before) c.before();
    Ask(c.file);
    host::SettleOpensAhead();
    if (c.after) c.after();
    Opened opened = Open(c.file, c.auth);
    EXPECT_EQ(opened.taken, c.expected.taken);
    EXPECT_EQ(opened.pages, c.expected.pages);
    EXPECT_EQ(opened.error, c.expected.error);
    EXPECT_EQ(opened.repaired, c.expected.repaired);
  }
}

// What an open logs is logged once, by the caller's open, in its place
// among the caller's lines: the thread's open of a file that makes a log
// line keeps nothing and says nothing. (The open looks at a refused tree
// twice; it is said once.)
TEST_F(DocumentOpenAheadTest, WhatTheOpenLogsIsLoggedOnceByTheOpen) {
  const std::string log = dir / "host.log";
  host::SetHostLogPath(log);
  // A small page listed 150,000 times in a file of 1 MB: refused as the
  // file opens, with a line saying why.
  auto made = testsupport::Run(
      {"python3", testsupport::SourceDir() + "/tests/fixtures/page_tree_shapes.py", dir.path(), "many-150000"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string refused = dir / "many-150000.pdf";
  testsupport::WaitUntilTheClockPasses(refused);
  Ask(refused);
  host::SettleOpensAhead();
  host::HostLog("before the open");
  Opened opened = Open(refused);
  host::SetHostLogPath("");
  EXPECT_FALSE(opened.taken);
  EXPECT_EQ(opened.error, pdErrPageTreeTooLarge);
  const std::string text = testsupport::ReadFile(log);
  const size_t said = text.find("the file is refused");
  ASSERT_NE(said, std::string::npos) << text;
  EXPECT_EQ(text.find("the file is refused", said + 1), std::string::npos) << text;
  EXPECT_LT(text.find("before the open"), said) << text;
}

// Inputs with outlines, links, forms and attachments, one of them damaged,
// copied one after another while the next is opened ahead: the same bytes
// as opened in turn.
TEST_F(DocumentOpenAheadTest, CopiesFromDocumentsOpenedAheadAreByteForByteTheSame) {
  std::vector<std::string> inputs;
  for (int i = 0; i < 6; ++i) {
    const std::string path = dir / ("in" + std::to_string(i) + ".pdf");
    const std::string prefix(1, static_cast<char>('A' + i));
    auto r = testsupport::Run({testsupport::Python(), std::string(FOLINAR_FIXTURE_DIR) + "/merge_fixtures.py", path,
                               prefix, std::to_string(2 + i), std::to_string(1 + i % 3)});
    ASSERT_EQ(r.status, 0) << r.err;
    inputs.push_back(path);
  }
  const std::string bytes = testsupport::ReadFile(inputs[3]);
  testsupport::WriteFile(inputs[3], bytes.substr(0, bytes.rfind("startxref")) + "startxref\n12\n%%EOF\n");
  testsupport::WaitUntilTheClockPasses(inputs[3]);
  const unsigned long long before = host::OpenedAheadTaken();
  const std::string inTurn = CopiedInTurn(inputs, dir / "in-turn.pdf", false);
  EXPECT_EQ(host::OpenedAheadTaken(), before);
  const std::string ahead = CopiedInTurn(inputs, dir / "ahead.pdf", true);
  // All but the first (never asked) and the damaged one.
  EXPECT_EQ(host::OpenedAheadTaken(), before + 4);
  EXPECT_EQ(ahead, inTurn);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", dir / "ahead.pdf"}).status, 0);
}

}  // namespace
