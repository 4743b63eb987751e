// Fuzz target: the merge input list a user prepares in an editor, read into
// merge inputs; what it gives must write back to a list that reads as the
// same inputs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "common/Run.h"
#include "merge/MergeInputList.h"

namespace {

CStringW Describe(const CCombineEntryArray& inputs) {
  CStringW text;
  for (INT_PTR i = 0; i < inputs.GetSize(); ++i) {
    const CCombineEntry& e = inputs[i];
    CStringW line;
    line.Format(u"%s|%s|%s|%d|%d|%s|%d|%d|%s|%d|%d|%d|%d\n", e.InputDocument.GetString(),
                e.StartPageExpression.GetString(), e.LastPageExpression.GetString(), e.StartPage, e.LastPage,
                e.BookmarkTitle.GetString(), e.Indent, static_cast<int>(e.TransferBookmarks),
                e.SourceFolder.GetString(), static_cast<int>(e.IncludeSubfolders),
                static_cast<int>(e.SortFilesInFolder), e.SortOrder, static_cast<int>(e.HierarchicalFolderBookmarks));
    text += line;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadPlugin("inputlist");
  fuzz::WorkInInputs("inputlist");
  std::string path = fuzz::WriteInput("inputlist", "in/list.txt", data, size);
  CCombineEntryArray inputs;
  CProblemDescriptionArray problems;
  CRun run;
  if (!ReadMergeInputListFile(run, ToWide(CStringA(path.c_str())), inputs, problems)) return 0;
  std::string again = fuzz::Scratch("inputlist") + "in/again.txt";
  std::remove(again.c_str());
  if (!WriteMergeInputListFile(ToWide(CStringA(again.c_str())), inputs)) std::abort();
  CCombineEntryArray reread;
  problems.RemoveAll();
  CRun rereading;
  if (!ReadMergeInputListFile(rereading, ToWide(CStringA(again.c_str())), reread, problems)) std::abort();
  if (Describe(reread) != Describe(inputs)) {  // export then import changed an input
    std::fprintf(stderr, "read:\n%s\nwritten and read again:\n%s\n", ToNarrow(Describe(inputs)).GetString(),
                 ToNarrow(Describe(reread)).GetString());
    std::abort();
  }
  return 0;
}
