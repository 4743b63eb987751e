// Document updates on real files: instructions checked, resolved against
// the documents as they were, applied in place and saved once; failures
// leave files byte-identical, encryption stays, ".upd" files round-trip.
#include <gtest/gtest.h>
#include <unistd.h>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "common/CabinetAccess.h"
#include "merge/DocumentUpdateRecord.h"

using namespace mergetest;
using testsupport::ReadFile;

namespace {

CStringA A(const std::string& text) { return CStringA(text.c_str()); }
CStringW W(const std::string& text) { return ToWide(A(text)); }

// One message per line and an empty string for none, so comparing with "" prints the unexpected
// messages when a test fails.
std::string Errors(const CStringArrayW& errors) {
  std::string out;
  for (INT_PTR i = 0; i < errors.GetSize(); ++i) out += std::string(ToNarrow(errors[i]).GetString()) + "\n";
  return out;
}

class DocumentUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on documents
    // without the plugin loaded.
    ASSERT_TRUE(LoadPluginInProcess());
    dest = MakeLabelled(dir / "dest.pdf", 5, "D");
    source = MakeLabelled(dir / "source.pdf", 5, "S");
    report = dir / "report.htm";
  }
  // Builds an instruction on dest, or on another file when destPath is given. The ID stays "dest"
  // even then; the update goes by the path, which lets one run address several files.
  CDocumentUpdateInstruction Op(int operation, const std::string& destPage, int count,
                                const std::string& sourcePage = "1", const std::string& destPath = "") {
    CDocumentUpdateInstruction i;
    i.Operation = operation;
    i.DestDocID = u"dest";
    i.DestDocPath = W(destPath.empty() ? dest : destPath);
    i.DestStartPage = W(destPage);
    i.DestPageCount = count;
    i.SourcePageCount = count;
    // A delete has no source, so its three source fields stay empty.
    if (operation != CDocumentUpdateInstruction::OpDelete) {
      i.SourceDocID = u"source";
      i.SourceDocPath = W(source);
      i.SourceStartPage = W(sourcePage);
    }
    return i;
  }
  // Refills the job on each call, so a test can run several times. The result is false when the
  // job fails its checks. A document that fails during the run still gives true, and the failure
  // shows only in errors and NumUpdated.
  bool Run(std::initializer_list<CDocumentUpdateInstruction> instructions) {
    job.FileMap.RemoveAll();
    job.FileMap.SetAt(u"dest", W(dest));
    job.FileMap.SetAt(u"source", W(source));
    job.Instructions.RemoveAll();
    for (const auto& i : instructions) job.Instructions.Add(i);
    errors.RemoveAll();
    return UpdateDocuments(job, W(report), errors, nullptr);
  }
  testsupport::TempDir dir;
  std::string dest, source, report;
  CDocumentUpdateJob job;
  CStringArrayW errors;
};

using I = CDocumentUpdateInstruction;

TEST_F(DocumentUpdateTest, PagesReferToTheDocumentAsItWas) {
  std::string original = ReadFile(dest);
  // Pages count in the document before any instruction ran. With page 3 deleted first, D5 has
  // moved up to fourth place, yet an insertion before page 5 still lands in front of D5, so the
  // first two cases give the same order.
  struct Case {
    const char* name;
    std::vector<CDocumentUpdateInstruction> instructions;
    const char* order;
  } cases[] = {
      {"insert before 5, delete 3", {Op(I::OpInsert, "5", 2), Op(I::OpDelete, "3", 1)}, "D1 D2 D4 S1 S2 D5"},
      {"delete 3, insert before 5", {Op(I::OpDelete, "3", 1), Op(I::OpInsert, "5", 2)}, "D1 D2 D4 S1 S2 D5"},
      {"delete past the end", {Op(I::OpDelete, "4", 10)}, "D1 D2 D3"},
      // 10 pages from page 3 of a 5-page source are 3 pages; the later
      // replace still finds initial page 2.
      {"short source", {Op(I::OpInsert, "1", 10, "3"), Op(I::OpReplace, "2", 1, "1")}, "S3 S4 S5 D1 S1 D3 D4 D5"},
      // Two spellings of one file: one document, saved once.
      {"same file by a link", {Op(I::OpDelete, "1", 1), Op(I::OpDelete, "2", 1, "", "LINK")}, "D3 D4 D5"},
  };
  ASSERT_EQ(symlink(dest.c_str(), (dir / "link.pdf").c_str()), 0);
  for (auto& c : cases) {
    // Each case changes dest in place, so its first bytes are written back before the next one.
    testsupport::WriteFile(dest, original);
    for (auto& i : c.instructions)
      if (i.DestDocPath == u"LINK") i.DestDocPath = W(dir / "link.pdf");
    // Filled by hand because Run takes an initializer list and the cases hold vectors.
    job.FileMap.RemoveAll();
    job.FileMap.SetAt(u"dest", W(dest));
    job.Instructions.RemoveAll();
    for (const auto& i : c.instructions) job.Instructions.Add(i);
    errors.RemoveAll();
    ASSERT_TRUE(UpdateDocuments(job, W(report), errors, nullptr)) << c.name << Errors(errors);
    EXPECT_EQ(Errors(errors), "") << c.name;
    // Stays 1 for two instructions, and also when one of them reaches the file through the link.
    EXPECT_EQ(job.NumUpdated, 1) << c.name;
    EXPECT_EQ(Order(dest), c.order) << c.name;
    QpdfChecks(dest);
  }
}

TEST_F(DocumentUpdateTest, FailedDocumentsStayByteIdentical) {
  std::string original = ReadFile(dest);
  // The first instruction of the document cannot be resolved: nothing of
  // it changes, although the second one is valid.
  ASSERT_TRUE(Run({Op(I::OpInsert, "zz", 1), Op(I::OpDelete, "1", 1)}));
  EXPECT_NE(Errors(errors).find("Page label \"zz\" does not exists in dest.pdf"), std::string::npos) << Errors(errors);
  EXPECT_EQ(job.NumUpdated, 0);
  EXPECT_EQ(ReadFile(dest), original);

  // A later one that cannot be resolved is left out alone.
  ASSERT_TRUE(Run({Op(I::OpDelete, "1", 1), Op(I::OpInsert, "2", 1, "99")}));
  EXPECT_NE(Errors(errors).find("Page number or anchor \"99\" does not exists in " + source), std::string::npos);
  // Only the insertion is dropped, since its source has no page 99; the valid delete before it is
  // still saved.
  EXPECT_EQ(Order(dest), "D2 D3 D4 D5");

  // An operation code from an edited file passes the checks, then fails.
  testsupport::WriteFile(dest, original);
  // Made as a valid insertion and then altered, so that the operation code is the only thing wrong
  // with it.
  CDocumentUpdateInstruction odd = Op(I::OpInsert, "1", 1);
  odd.Operation = 7;
  ASSERT_TRUE(Run({odd}));
  EXPECT_NE(Errors(errors).find("Usupported operation specificed for dest.pdf"), std::string::npos);
  EXPECT_EQ(ReadFile(dest), original);
}

TEST_F(DocumentUpdateTest, EncryptionIsKeptAndARefusedPermissionIsAFailure) {
  std::string open = dir / "open-enc.pdf", locked = dir / "locked.pdf";
  // The empty user password lets the file open without asking, while the restrictions still apply.
  // This copy forbids printing only, so it may be edited; the other forbids modification.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--print=none", "--", dest, open}).status, 0);
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", dest, locked}).status, 0);
  std::string lockedBytes = ReadFile(locked);
  // Both files are in one run, to show that the refusal of one does not keep the other from being
  // saved.
  ASSERT_TRUE(Run({Op(I::OpDelete, "1", 1, "", open), Op(I::OpDelete, "1", 1, "", locked)}));
  EXPECT_EQ(job.NumUpdated, 1);
  EXPECT_EQ(Order(open), "D2 D3 D4 D5");
  auto shown = testsupport::Run({"qpdf", "--show-encryption", open});
  // Revision 6 is qpdf's 256-bit encryption, so this and the print restriction show that saving
  // kept the original settings.
  EXPECT_NE(shown.out.find("R = 6"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("print low resolution: not allowed"), std::string::npos) << shown.out;
  EXPECT_NE(Errors(errors).find(locked + ": This document does not have access permissions for document editing."),
            std::string::npos)
      << Errors(errors);
  EXPECT_EQ(ReadFile(locked), lockedBytes);
}

TEST_F(DocumentUpdateTest, Checks) {
  struct Case {
    const char* name;
    CDocumentUpdateInstruction instruction;
    const char* message;  // empty: passes
  } cases[] = {
      {"no operation", Op(I::OpNone, "1", 1), "Please select document processing operation."},
      {"missing destination", Op(I::OpDelete, "1", 1, "", "/nowhere/x.pdf"),
       "Destination file /nowhere/x.pdf does not exist."},
      {"blank first page", Op(I::OpDelete, "  ", 1), "The first page label for the destination file is empty."},
      {"same document", Op(I::OpInsert, "1", 1, "1", ""), ""},
      {"count 0", Op(I::OpDelete, "1", 0), "Source page count is outside of valid limits (1...10000)."},
      {"count 10000", Op(I::OpDelete, "1", 10000), ""},
      {"count 10001", Op(I::OpInsert, "1", 10001), "Source page count is outside of valid limits (1...10000)."},
  };
  // Index 3 is the "same document" row, so a row added before it would move this change to the
  // wrong case. The blanks around the path check that they are ignored when the two paths are
  // compared.
  cases[3].instruction.SourceDocPath = W(" " + dest + " ");
  cases[3].message = "Please select different destination and source documents.";
  for (auto& c : cases) {
    CStringW message;
    // A message and a refusal go together: Validate has to return true exactly where the expected
    // message is empty.
    EXPECT_EQ(c.instruction.Validate(message), *c.message == 0) << c.name;
    EXPECT_EQ(std::string(ToNarrow(message).GetString()), c.message) << c.name;
  }
  CDocumentUpdateJob empty;
  CStringW message;
  EXPECT_FALSE(empty.Validate(message));
  EXPECT_EQ(ToNarrow(message), CStringA("Please enter at least one update instruction."));
  EXPECT_FALSE(Run({Op(I::OpNone, "1", 1)}));
  // The checks come before any output, so a refused job leaves no report behind.
  EXPECT_FALSE(testsupport::FileExists(report));
}

TEST_F(DocumentUpdateTest, UpdateFileRoundTripAndBounds) {
  job.FileMap.SetAt(u"dest", W(dest));
  // The comma and the accented letters check that neither the ID nor the path is split or altered
  // on its way through the file.
  job.FileMap.SetAt(W("Report, \xC3\xA9t\xC3\xA9"), W("/x/Report, \xC3\xA9t\xC3\xA9.pdf"));
  job.Instructions.Add(Op(I::OpInsert, "d:Chapter 2", 3, "last"));
  job.Instructions.Add(Op(I::OpDelete, "r:1", 2));
  std::string upd = dir / "job.upd";
  ASSERT_TRUE(job.SaveToFile(W(upd)));
  CDocumentUpdateJob loaded;
  ASSERT_TRUE(loaded.LoadFromFile(W(upd)));
  ASSERT_EQ(loaded.Instructions.GetSize(), 2);
  EXPECT_TRUE(loaded.Instructions[0] == job.Instructions[0]);
  EXPECT_TRUE(loaded.Instructions[1] == job.Instructions[1]);
  ASSERT_EQ(loaded.FileMap.GetCount(), 2);
  CStringW path;
  EXPECT_TRUE(loaded.LookupPath(W("Report, \xC3\xA9t\xC3\xA9"), path));
  EXPECT_EQ(ToNarrow(path), CStringA("/x/Report, \xC3\xA9t\xC3\xA9.pdf"));

  // Sizes beyond what a job holds: refused, the job stays as it was.
  struct Bad {
    const char* name;
    int entries, mapItems;
  } bad[] = {{"instructions", 1001, 2}, {"files", 1, 402}};
  // The files carry only counts and no entries. The first claims 1001 instructions, one more than
  // the 1000 the dialog allows.
  for (const Bad& b : bad) {
    ASCab cab = ASCabNew();
    ASCab map = ASCabNew();
    ASCabPutInt(map, "NumItems", b.mapItems);
    ASCabPutCab(cab, "FileMap", map);
    ASCabPutInt(cab, "NumEntries", b.entries);
    std::string file = dir / (std::string(b.name) + ".upd");
    ASSERT_TRUE(WriteCabToFile(ToWide(file.c_str()), cab));
    // The map was put into cab, so only cab is destroyed here.
    ASCabDestroy(cab);
    EXPECT_FALSE(loaded.LoadFromFile(W(file))) << b.name;
    // The two instructions come from the load further up; a refused file must not clear or partly
    // replace them.
    EXPECT_EQ(loaded.Instructions.GetSize(), 2) << b.name;
  }
  testsupport::WriteFile(dir / "junk.upd", "{ not a settings file");
  EXPECT_FALSE(loaded.LoadFromFile(W(dir / "junk.upd")));
}

}  // namespace
