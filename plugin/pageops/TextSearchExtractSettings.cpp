#include "pageops/TextSearchExtractSettings.h"

#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/UniqueNames.h"

namespace {

const char16_t kDefaultStub[] = u"This page has been deleted";
const char16_t kDefaultPrefix[] = u"Extracted from ";

}  // namespace

void CTextSearchExtractSettings::Reset() {
  SearchList.Empty();
  UseRegex = MatchCase = WholeWords = false;
  ReplaceWithStub = DeleteExtractedPages = AllowDuplicates = HighlightWords = false;
  OverwriteExistingFiles = false;
  IgnoreLineBreaks = true;
  ExtractDuplicates = false;
  StubMessage = kDefaultStub;
  OutputFolder.Empty();
  Prefix = kDefaultPrefix;
  Suffix.Empty();
}

void CTextSearchExtractSettings::SaveToCab(ASCab cab) const {
  if (!cab) return;
  ASCabMakeEmpty(cab);
  CabPutText("OutputFolder", cab, OutputFolder);
  CabPutText("Prefix", cab, Prefix);
  CabPutText("Suffix", cab, Suffix);
  CabPutText("SearchList", cab, SearchList);
  CabPutText("StubMessage", cab, StubMessage);
  ASCabPutBool(cab, "UseRegex", UseRegex);
  ASCabPutBool(cab, "MatchCase", MatchCase);
  ASCabPutBool(cab, "WholeWords", WholeWords);
  ASCabPutBool(cab, "ReplaceWithStub", ReplaceWithStub);
  ASCabPutBool(cab, "DeleteExtractedPages", DeleteExtractedPages);
  ASCabPutBool(cab, "HighlightWords", HighlightWords);
  ASCabPutBool(cab, "OverwriteExistingFiles", OverwriteExistingFiles);
  ASCabPutBool(cab, "IgnoreLineBreaks", IgnoreLineBreaks);
  ASCabPutBool(cab, "AllowDuplicates", AllowDuplicates);
  ASCabPutBool(cab, "ExtractDuplicates", ExtractDuplicates);
}

void CTextSearchExtractSettings::LoadFromCab(ASConstCab cab) {
  Reset();
  if (!cab) return;
  CabGetText(OutputFolder, "OutputFolder", cab);
  CabGetText(Prefix, "Prefix", cab, kDefaultPrefix);
  CabGetText(Suffix, "Suffix", cab);
  CabGetText(SearchList, "SearchList", cab);
  CabGetText(StubMessage, "StubMessage", cab, kDefaultStub);
  UseRegex = ASCabGetBool(cab, "UseRegex", false);
  MatchCase = ASCabGetBool(cab, "MatchCase", false);
  WholeWords = ASCabGetBool(cab, "WholeWords", false);
  ReplaceWithStub = ASCabGetBool(cab, "ReplaceWithStub", false);
  DeleteExtractedPages = ASCabGetBool(cab, "DeleteExtractedPages", false);
  HighlightWords = ASCabGetBool(cab, "HighlightWords", false);
  OverwriteExistingFiles = ASCabGetBool(cab, "OverwriteExistingFiles", false);
  IgnoreLineBreaks = ASCabGetBool(cab, "IgnoreLineBreaks", true);
  AllowDuplicates = ASCabGetBool(cab, "AllowDuplicates", false);
  ExtractDuplicates = ASCabGetBool(cab, "ExtractDuplicates", false);
}

bool CTextSearchExtractSettings::SaveToFile(const CStringW& path) const {
  ASCab cab = ASCabNew();
  SaveToCab(cab);
  bool ok = WriteCabToFileW(path, cab);
  ASCabDestroy(cab);
  return ok;
}

bool CTextSearchExtractSettings::LoadFromFile(const CStringW& path) {
  ASCab cab = ReadCabFromFileW(path);
  if (!cab) return false;
  LoadFromCab(cab);
  ASCabDestroy(cab);
  return true;
}

CStringW MakeExtractPath(const CTextSearchExtractSettings& settings, const CStringW& folder, const CStringW& name,
                         const CStringW& sourcePath) {
  CStringW path = folder;
  AddTrailingSlash(path);
  path += settings.Prefix + name + settings.Suffix + u".pdf";
  // An extract never replaces the document it comes from, whatever the
  // overwrite setting says: with an empty prefix and suffix in the source's
  // folder the plain name would be the source itself.
  if (!settings.OverwriteExistingFiles || IsSameFile(path, sourcePath)) MakeUniqueCopyName(path);
  return path;
}

bool CTextSearchExtractSettings::GetOutputPath(const CStringW& inputName, CStringW& output,
                                               const CStringW& sourcePath) {
  if (OutputFolder.IsEmpty()) return false;
  AddTrailingSlash(OutputFolder);
  output = MakeExtractPath(*this, OutputFolder, inputName, sourcePath);
  return true;
}
