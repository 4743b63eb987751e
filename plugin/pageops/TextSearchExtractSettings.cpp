#include "pageops/TextSearchExtractSettings.h"

#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/SettingsFields.h"
#include "common/UniqueNames.h"

namespace {

const char16_t kDefaultStub[] = u"This page has been deleted";
const char16_t kDefaultPrefix[] = u"Extracted from ";

const auto kTextSearchExtractFields = std::tuple{
    TextField("OutputFolder", &CTextSearchExtractSettings::OutputFolder),
    TextField("Prefix", &CTextSearchExtractSettings::Prefix, kDefaultPrefix),
    TextField("Suffix", &CTextSearchExtractSettings::Suffix),
    TextField("SearchList", &CTextSearchExtractSettings::SearchList),
    TextField("StubMessage", &CTextSearchExtractSettings::StubMessage, kDefaultStub),
    BoolField("UseRegex", &CTextSearchExtractSettings::UseRegex, false),
    BoolField("MatchCase", &CTextSearchExtractSettings::MatchCase, false),
    BoolField("WholeWords", &CTextSearchExtractSettings::WholeWords, false),
    BoolField("ReplaceWithStub", &CTextSearchExtractSettings::ReplaceWithStub, false),
    BoolField("DeleteExtractedPages", &CTextSearchExtractSettings::DeleteExtractedPages, false),
    BoolField("HighlightWords", &CTextSearchExtractSettings::HighlightWords, false),
    BoolField("OverwriteExistingFiles", &CTextSearchExtractSettings::OverwriteExistingFiles, false),
    BoolField("IgnoreLineBreaks", &CTextSearchExtractSettings::IgnoreLineBreaks, true),
    BoolField("AllowDuplicates", &CTextSearchExtractSettings::AllowDuplicates, false),
    BoolField("ExtractDuplicates", &CTextSearchExtractSettings::ExtractDuplicates, false),
};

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
  SaveFields(kTextSearchExtractFields, *this, cab);
}

void CTextSearchExtractSettings::LoadFromCab(ASConstCab cab) {
  Reset();
  if (!cab) return;
  LoadFields(kTextSearchExtractFields, *this, cab);
}

bool CTextSearchExtractSettings::SaveToFile(const CStringW& path) const {
  HostCab cab(ASCabNew());
  SaveToCab(cab.get());
  return WriteCabToFile(path, cab.get());
}

bool CTextSearchExtractSettings::LoadFromFile(const CStringW& path) {
  HostCab cab(ReadCabFromFile(path));
  if (!cab) return false;
  LoadFromCab(cab.get());
  return true;
}

CStringW MakeExtractPath(const CTextSearchExtractSettings& settings, const CStringW& folder, const CStringW& name,
                         const CStringW& sourcePath, COutputNameClaims* claims, CStringW* kept) {
  CStringW path = folder;
  AddTrailingSlash(path);
  path += settings.Prefix + name + settings.Suffix + u".pdf";
  // An extract never replaces the document it comes from, whatever the
  // overwrite setting says: with an empty prefix and suffix in the source's
  // folder the plain name would be the source itself.
  // Overwriting replaces only a file that stood there before the run: one
  // another run wrote since, or holds the name for, sends the extract to a
  // copy name.
  const bool mayReplace = settings.OverwriteExistingFiles && !IsSameFile(path, sourcePath);
  if (mayReplace && (!claims || claims->ClaimToReplace(path))) return path;
  if (!claims) {
    MakeUniqueCopyName(path);
    return path;
  }
  const CStringW asked = path;
  claims->ClaimCopyName(path);
  // The claims may be a run's that kept a file of this name for another of
  // its outputs: only a replacement asked for here says why it was kept.
  if (kept && mayReplace) *kept = claims->KeptLine(asked, path);
  return path;
}

bool CTextSearchExtractSettings::GetOutputPath(const CStringW& inputName, CStringW& output,
                                               const CStringW& sourcePath) {
  if (OutputFolder.IsEmpty()) return false;
  AddTrailingSlash(OutputFolder);
  output = MakeExtractPath(*this, OutputFolder, inputName, sourcePath);
  return true;
}
