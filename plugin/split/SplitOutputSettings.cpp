/*
 * Stores the output settings of a split in a host cabinet and reads them back. Plain values go
 * through one table that ties each key to its field and its default, so saving and loading cannot
 * drift apart. The two text queries, the document-specific rules and the excluded page ranges are
 * written and read by hand around that table. A new plain setting therefore needs only its field
 * and a table entry, while a structured one needs a matching step in both SaveToCab and
 * LoadFromCab.
 */
#include "split/SplitOutputSettings.h"

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/SettingsFields.h"

// The text holds nothing but script comments, so running it unchanged does nothing. The extern
// declaration in the header gives this const array external linkage; without it the name would be
// private to this source file.
const char16_t kDefaultPreprocessingScript[] =
    u"/* This script is going to be executed on the input document prior to splitting */\n"
    u"/* Please enter Acrobat JavaScript code below */\n";

namespace {

// The two queries, the document-specific rules and the excluded ranges have
// forms of their own.
const auto kSplitOutputFields = std::tuple{
    BoolField("Linearize", &CSplitOutputSettings::Linearize, false),
    BoolField("RemovePageLabels", &CSplitOutputSettings::RemovePageLabels, false),
    BoolField("TransferBookmarks", &CSplitOutputSettings::TransferBookmarks, false),
    BoolField("UpdateLinks", &CSplitOutputSettings::UpdateLinks, false),
    BoolField("CreateHTMLIndex", &CSplitOutputSettings::CreateHTMLIndex, false),
    BoolField("CreateCoverPage", &CSplitOutputSettings::CreateCoverPage, false),
    BoolField("PreserveFileVersion", &CSplitOutputSettings::PreserveFileVersion, false),
    IntField("HTMLIndexNaming", &CSplitOutputSettings::HTMLIndexNaming, 0),
    BoolField("OpenOutputDocumentsInViewer", &CSplitOutputSettings::OpenOutputDocumentsInViewer, false),
    IntField("EqualPagesNumber", &CSplitOutputSettings::EqualPagesNumber, 1),
    IntField("StartBookmarkLevel", &CSplitOutputSettings::StartBookmarkLevel, 1),
    IntField("EndBookmarkLevel", &CSplitOutputSettings::EndBookmarkLevel, 1),
    IntField("SeparatorType", &CSplitOutputSettings::SeparatorType, 0),
    IntField("BlankImageThreshold", &CSplitOutputSettings::BlankImageThreshold, 40),
    IntField("MaxAllowedFileSize", &CSplitOutputSettings::MaxAllowedFileSize, 2000000),
    BoolField("ExtractNPagesPerDocument", &CSplitOutputSettings::ExtractNPagesPerDocument, false),
    IntField("MaxPagesPerDocument", &CSplitOutputSettings::MaxPagesPerDocument, 1),
    BoolField("PadToEvenNumberOfPages", &CSplitOutputSettings::PadToEvenNumberOfPages, false),
    BoolField("DeletFirstPage", &CSplitOutputSettings::DeletFirstPage, false),
    BoolField("DeleteLastPage", &CSplitOutputSettings::DeleteLastPage, false),
    BoolField("DeleteNonLocalBookmarks", &CSplitOutputSettings::DeleteNonLocalBookmarks, true),
    TextField("JavaScriptCode", &CSplitOutputSettings::JavaScriptCode),
    BoolField("ExecuteCode", &CSplitOutputSettings::ExecuteCode, false),
    TextField("PreprocessingScript", &CSplitOutputSettings::PreprocessingScript, kDefaultPreprocessingScript),
    BoolField("ApplyPreprocessingScript", &CSplitOutputSettings::ApplyPreprocessingScript, false),
    BoolField("UseDocumentSpecificSettings", &CSplitOutputSettings::UseDocumentSpecificSettings, false),
    BoolField("AllowDuplicateSplitPages", &CSplitOutputSettings::AllowDuplicateSplitPages, false),
    NarrowTextField("WSHCode", &CSplitOutputSettings::WSHCode),
    NarrowTextField("WSHLanguage", &CSplitOutputSettings::WSHLanguage, "VBScript"),
    BoolField("ExecuteWHS", &CSplitOutputSettings::ExecuteWHS, false),
    TextField("CoverDocumentPath", &CSplitOutputSettings::CoverDocumentPath),
    BoolField("InsertCoverDocument", &CSplitOutputSettings::InsertCoverDocument, false),
    TextField("AppendDocumentPath", &CSplitOutputSettings::AppendDocumentPath),
    BoolField("AppendDocument", &CSplitOutputSettings::AppendDocument, false),
    BoolField("ExcludePages", &CSplitOutputSettings::ExcludePages, false),
};

}  // namespace

// Sets the two texts that do not start empty. Their values match the defaults in the table, so a
// new object and one loaded without these keys agree.
CSplitOutputSettings::CSplitOutputSettings()
    : PreprocessingScript(kDefaultPreprocessingScript), WSHLanguage("VBScript") {}

bool CSplitOutputSettings::SaveToCab(ASCab cab) const {
  // Emptying comes first, so that rule items of a longer list saved earlier into the same cabinet
  // do not stay behind.
  ASCabMakeEmpty(cab);
  SaveFields(kSplitOutputFields, *this, cab);
  HostCab separator(ASCabNew());
  SeparatorQuery.SaveToCab(separator.get());
  // The parent cabinet takes ownership of the one put into it, so release gives up the owner's
  // hold; otherwise it would be destroyed twice.
  ASCabPutCab(cab, "SeparatorQuery", separator.release());
  HostCab textChange(ASCabNew());
  TextChangeQuery.SaveToCab(textChange.get());
  ASCabPutCab(cab, "TextChangeQuery", textChange.release());
  HostCab profiles(ASCabNew());
  int count = static_cast<int>(DocumentSpecificRules.GetSize());
  // Two rules are stored as Count 2 with Item0 and Item1. LoadFromCab builds the same keys, so the
  // two formats must change together.
  ASCabPutInt(profiles.get(), "Count", count);
  for (int i = 0; i < count; ++i) {
    CStringA key;
    key.Format("Item%d", i);
    DocumentSpecificRules[i].SaveToSubCab(key, profiles.get());
  }
  ASCabPutCab(cab, "Profiles", profiles.release());
  ExcludePageRanges.SaveToSubCab(cab, "ExcludePageRanges");
  return true;
}

// Replaces the plain fields and the rules. A query whose cabinet is absent keeps the value the
// object already had.
bool CSplitOutputSettings::LoadFromCab(ASConstCab cab) {
  LoadFields(kSplitOutputFields, *this, cab);
  if (ASConstCab query = ASCabGetCab(cab, "SeparatorQuery")) SeparatorQuery.LoadFromCab(query);
  if (ASConstCab query = ASCabGetCab(cab, "TextChangeQuery")) TextChangeQuery.LoadFromCab(query);
  // Cleared even when there is no "Profiles" cabinet, so loading never adds to earlier rules.
  DocumentSpecificRules.RemoveAll();
  if (ASConstCab profiles = ASCabGetCab(cab, "Profiles")) {
    // A damaged count reads no more items than the cabinet holds.
    int count = ASCabGetInt(profiles, "Count", 0);
    // The entries include "Count" itself: a count of 1000 beside Item0 and Item1 is cut to 3, and
    // the try for Item2 finds nothing to load. A negative count skips the loop.
    if (count > ASCabNumEntries(profiles)) count = ASCabNumEntries(profiles);
    for (int i = 0; i < count; ++i) {
      CStringA key;
      key.Format("Item%d", i);
      // A new rule for each item keeps values of one item from leaking into the next.
      CTextSearchRule rule;
      rule.Reset();
      // Rules after a skipped item close up: if Item1 fails, Item2 becomes the rule at index 1 and
      // is saved as Item1 next time.
      if (rule.LoadFromSubCab(key, profiles)) DocumentSpecificRules.Add(rule);
    }
  }
  ExcludePageRanges.LoadFromSubCab(cab, "ExcludePageRanges");
  return true;
}
