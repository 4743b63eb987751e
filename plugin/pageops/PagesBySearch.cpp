// Deleting and extracting the pages on which search terms occur.
#include "pageops/PagesBySearch.h"

#include <set>

#include "common/Filename.h"
#include "common/Run.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "pageops/TextSearchExtractSettings.h"
#include "selection/RuleSearch.h"

namespace {

const char16_t kDeletedStub[] = u"This page has been deleted";

}  // namespace

bool FindPagesBySearchSettings(CAcrobatDoc& doc, const CTextSearchExtractSettings& settings, CDWordArray& pages) {
  return FindPagesByTextSearch(doc, settings.SearchList, settings.UseRegex, settings.MatchCase, settings.WholeWords,
                               settings.IgnoreLineBreaks, pages);
}

// count is set before the deletion, so it holds the pages found even when the deletion then fails.
// Finding nothing is a success that leaves the document alone.
bool DeletePagesBySearch(CAcrobatDoc& doc, const CTextSearchExtractSettings& settings, unsigned& count) {
  count = 0;
  CDWordArray pages;
  if (!FindPagesBySearchSettings(doc, settings, pages)) return false;
  count = static_cast<unsigned>(pages.GetSize());
  if (pages.IsEmpty()) return true;
  CStringW stub = settings.StubMessage.IsEmpty() ? CStringW(kDeletedStub) : settings.StubMessage;
  return doc.DeletePagesWithStub(pages, false, settings.ReplaceWithStub, &stub);
}

// The order matters: search, collect the pages in a new document, claim a name, save, and only
// then delete from the source. count stays 0 until the save has succeeded.
bool ExtractPagesBySearchToFile(CRun& run, CAcrobatDoc& doc, const CTextSearchExtractSettings& settings,
                                unsigned& count, CStringW* saved, CStringArrayW* notes) {
  count = 0;
  CDWordArray hits, distinct;
  // The two lists serve different ends: hits feeds the extraction, where the settings decide on
  // repeats, while distinct gives the count and the pages to delete.
  if (!FindPagesByTextSearchAll(doc, settings.SearchList, settings.UseRegex, settings.MatchCase, settings.WholeWords,
                                settings.IgnoreLineBreaks, hits, distinct))
    return false;
  if (distinct.IsEmpty()) return true;
  CAcrobatDoc extract;
  if (!extract.CreateNew()) return false;
  if (!doc.ExtractPageList(extract, hits, !settings.AllowDuplicates, settings.ExtractDuplicates, false)) return true;
  CStringW sourcePath, name;
  doc.GetFilePath(sourcePath);
  doc.GetFileName(name, false);
  CStringW folder = settings.OutputFolder.IsEmpty() ? GetFolderPath(sourcePath) : settings.OutputFolder;
  COutputNameClaims& claims = run.Claims();
  CStringW kept;
  CStringW target = MakeExtractPath(settings, folder, name, sourcePath, &claims, &kept);
  if (!extract.SaveAs(target)) {
    // The save failed, so the name is given back for other outputs.
    claims.Release(target);
    return false;
  }
  extract.Close();
  if (saved) *saved = target;
  if (notes && !kept.IsEmpty()) notes->Add(kept);
  count = static_cast<unsigned>(distinct.GetSize());
  // Comes last so that pages leave the source only once their copy is saved. If the deletion fails
  // the result is false, although saved and count are already filled in.
  if (settings.DeleteExtractedPages)
    return doc.DeletePagesWithStub(distinct, false, settings.ReplaceWithStub, &settings.StubMessage);
  return true;
}
