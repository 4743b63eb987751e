// Deleting and extracting the pages on which search terms occur.
#include <set>

#include "common/Filename.h"
#include "document/AcrobatDoc.h"
#include "pageops/TextSearchExtractSettings.h"
#include "selection/RuleSearch.h"

namespace {

const char16_t kDeletedStub[] = u"This page has been deleted";

}  // namespace

bool CAcrobatDoc::FindPagesBySearchSettings(const CTextSearchExtractSettings& settings, CDWordArray& pages) {
  return FindPagesByTextSearch(*this, settings.SearchList, settings.UseRegex, settings.MatchCase,
                               settings.WholeWords, settings.IgnoreLineBreaks, pages);
}

bool CAcrobatDoc::DeletePagesBySearch(const CTextSearchExtractSettings& settings, unsigned& count) {
  count = 0;
  CDWordArray pages;
  if (!FindPagesBySearchSettings(settings, pages)) return false;
  count = static_cast<unsigned>(pages.GetSize());
  if (pages.IsEmpty()) return true;
  CStringW stub = settings.StubMessage.IsEmpty() ? CStringW(kDeletedStub) : settings.StubMessage;
  return DeletePagesWithStub(pages, false, settings.ReplaceWithStub, &stub);
}

bool CAcrobatDoc::ExtractPagesBySearchToFile(const CTextSearchExtractSettings& settings, unsigned& count) {
  count = 0;
  CDWordArray hits, distinct;
  if (!FindPagesByTextSearchAll(*this, settings.SearchList, settings.UseRegex, settings.MatchCase,
                                settings.WholeWords, settings.IgnoreLineBreaks, hits, distinct))
    return false;
  if (distinct.IsEmpty()) return true;
  CAcrobatDoc extract;
  if (!extract.CreateNew()) return false;
  if (!ExtractPageList(extract, hits, !settings.AllowDuplicates, settings.ExtractDuplicates, false)) return true;
  CStringW sourcePath, name;
  GetFilePath(sourcePath);
  GetFileName(name, false);
  CStringW folder = settings.OutputFolder.IsEmpty() ? GetFolderPath(sourcePath) : settings.OutputFolder;
  CStringW target = MakeExtractPath(settings, folder, name, sourcePath);
  if (!extract.SaveAs(target)) return false;
  extract.Close();
  count = static_cast<unsigned>(distinct.GetSize());
  if (settings.DeleteExtractedPages) return DeletePagesWithStub(distinct, false, settings.ReplaceWithStub, &settings.StubMessage);
  return true;
}
