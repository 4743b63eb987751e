/*
 * Stores a split command in a host cabinet, reads it back, and replaces it by a profile chosen for
 * one document. The command's cabinet holds the split mode, a nested cabinet with the three groups
 * of settings, and one numbered cabinet per output document. A profile is looked for first under
 * the path in the document's own information, then through text rules in the output settings. Both
 * ways end in LoadProfile, which uses the ordinary loading code and then takes back certain fields
 * if the document named the profile.
 */
#include "split/SplitCommand.h"

#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "document/AcrobatDoc.h"
#include "document/HostBatchCommands.h"
#include "selection/RuleSearch.h"

// The document information entry whose text is the path of a profile file.
const char kDocumentSpecificSettingsKey[] = "Folinar_SplitDocument_Settings";

IMPLEMENT_DYNAMIC(CSplitCommand, CObject)

CSplitCommand::CSplitCommand() = default;

CSplitCommand::~CSplitCommand() = default;

bool CSplitCommand::SaveToCab(ASCab cab) const {
  ASCabMakeEmpty(cab);
  ASCabPutInt(cab, "SplitMode", SplitMode);
  HostCab settings(ASCabNew());
  SaveSettingsToCab(settings.get());
  // release() gives the nested cabinet to its parent, which owns it from then on; until that call
  // the HostCab would free it on an early return.
  ASCabPutCab(cab, "Settings", settings.release());
  int count = static_cast<int>(OutputDocuments.GetSize());
  ASCabPutInt(cab, "NumOutputFiles", count);
  for (int i = 0; i < count; ++i) {
    HostCab doc(ASCabNew());
    if (!OutputDocuments[i].SaveToCab(doc.get())) return false;
    CStringA key;
    // Keys run from Doc0 to Doc(count - 1) without gaps, because loading gives up at the first one
    // missing.
    key.Format("Doc%d", i);
    ASCabPutCab(cab, key, doc.release());
  }
  return true;
}

bool CSplitCommand::SaveSettingsToCab(ASCab cab) const {
  ASCabMakeEmpty(cab);
  HostCab security(ASCabNew());
  SecuritySettings.SaveToCab(security.get());
  ASCabPutCab(cab, "SecuritySettings", security.release());
  HostCab naming(ASCabNew());
  FilenameSettings.SaveToCab(naming.get());
  ASCabPutCab(cab, "FilenameSettings", naming.release());
  HostCab output(ASCabNew());
  OutputSettings.SaveToCab(output.get());
  ASCabPutCab(cab, "OutputSettings", output.release());
  return true;
}

// Fields are overwritten while reading, so after false the command may hold a mix of old and new
// values. The mode is checked before the settings and documents are touched.
bool CSplitCommand::LoadFromCab(ASConstCab cab) {
  SplitMode = ASCabGetInt(cab, "SplitMode", 0);
  if (SplitMode < SplitModeEqualParts || SplitMode > SplitModeNone) return false;
  // Nested cabinets read this way still belong to their parent, so they are neither wrapped in a
  // HostCab nor destroyed.
  ASConstCab settings = ASCabGetCab(cab, "Settings");
  if (!settings) return false;
  LoadSettingsFromCab(settings);
  OutputDocuments.RemoveAll();
  int count = ASCabGetInt(cab, "NumOutputFiles", 0);
  for (int i = 0; i < count; ++i) {
    CStringA key;
    key.Format("Doc%d", i);
    ASConstCab doc = ASCabGetCab(cab, key);
    if (!doc) return false;
    CGroupOfPageRanges group;
    if (!group.LoadFromCab(doc)) return false;
    OutputDocuments.Add(group);
  }
  return true;
}

// Sections load in a fixed order, and a missing one ends the loading with the earlier ones already
// replaced.
bool CSplitCommand::LoadSettingsFromCab(ASConstCab cab) {
  ASConstCab security = ASCabGetCab(cab, "SecuritySettings");
  if (!security) return false;
  SecuritySettings.LoadFromCab(security);
  ASConstCab naming = ASCabGetCab(cab, "FilenameSettings");
  if (!naming) return false;
  FilenameSettings.LoadFromCab(naming);
  ASConstCab output = ASCabGetCab(cab, "OutputSettings");
  if (!output) return false;
  OutputSettings.LoadFromCab(output);
  return true;
}

// True also when the script is switched off or empty, so false means a script was run and did not
// finish as done.
bool CSplitCommand::RunPreprocessingScript(CAcrobatDoc& document) {
  if (!OutputSettings.ApplyPreprocessingScript || OutputSettings.PreprocessingScript.IsEmpty()) return true;
  return RunJavaScript(document, OutputSettings.PreprocessingScript) == kAVCommandDone;
}

namespace {

// What a profile may not bring when the document itself names it: the
// scripts that would run on the input, the outputs and after the split,
// and where outputs are mailed.
struct ScriptFields {
  CStringW preprocessingScript;
  bool applyPreprocessingScript;
  CStringW javaScriptCode;
  bool executeCode;
  CStringA wshCode;
  CStringA wshLanguage;
  bool executeWsh;

  explicit ScriptFields(const CSplitOutputSettings& s)
      : preprocessingScript(s.PreprocessingScript),
        applyPreprocessingScript(s.ApplyPreprocessingScript),
        javaScriptCode(s.JavaScriptCode),
        executeCode(s.ExecuteCode),
        wshCode(s.WSHCode),
        wshLanguage(s.WSHLanguage),
        executeWsh(s.ExecuteWHS) {}
  // Has to cover the same fields as the constructor; a script setting added to only one of them
  // would not survive a profile.
  void RestoreInto(CSplitOutputSettings& s) const {
    s.PreprocessingScript = preprocessingScript;
    s.ApplyPreprocessingScript = applyPreprocessingScript;
    s.JavaScriptCode = javaScriptCode;
    s.ExecuteCode = executeCode;
    s.WSHCode = wshCode;
    s.WSHLanguage = wshLanguage;
    s.ExecuteWHS = executeWsh;
  }
};

void RemoveEmailProperties(CGroupOfPageRanges& group) {
  CStringArray keys;
  CString key, value;
  for (POSITION pos = group.Properties.GetStartPosition(); pos;) {
    group.Properties.GetNextAssoc(pos, key, value);
    // The keys are collected first and removed after the loop, since removing an entry during the
    // walk could spoil the position.
    if (key.Left(6) == "email:") keys.Add(key);
  }
  for (int i = 0; i < keys.GetSize(); ++i) group.Properties.RemoveKey(keys[i]);
}

}  // namespace

// found says whether the file could be read as a cabinet, the result whether its content loaded.
// While found is false the command is unchanged, so the caller can try another source.
bool CSplitCommand::LoadProfile(CAcrobatDoc& document, const CStringW& path, bool namedByDocument, bool& found) {
  found = false;
  if (!FileExists(path)) {
    document.AppendLogLine(CStringW(u"File does not exist. Error loading document-specific settings from: ") + path);
    return false;
  }
  HostCab cab(ReadCabFromFile(path));
  if (!cab) return false;
  found = true;
  // Must be taken before loading, which overwrites OutputSettings.
  ScriptFields own(OutputSettings);
  bool loaded = LoadFromCab(cab.get());
  // Runs whatever loaded says, because a load that fails halfway may already have replaced scripts
  // or added documents.
  if (namedByDocument) {
    own.RestoreInto(OutputSettings);
    for (int i = 0; i < OutputDocuments.GetSize(); ++i) RemoveEmailProperties(OutputDocuments[i]);
  }
  return loaded;
}

bool CSplitCommand::LoadDocumentSpecificSettings(CAcrobatDoc& document) {
  bool found = false;
  CStringW named;
  if (document.GetInfoText(kDocumentSpecificSettingsKey, named) && !named.IsEmpty()) {
    bool loaded = LoadProfile(document, named, true, found);
    // A profile that was read ends the search even if loading it failed; the rules are tried only
    // when the named file is missing or unreadable.
    if (found) return loaded;
  }
  if (OutputSettings.DocumentSpecificRules.GetSize() > 0) {
    CStringW profile;
    if (FindDocumentSpecificProfile(OutputSettings.DocumentSpecificRules, document.GetPDDoc(), profile)) {
      // These rules come from the command's own settings, not from the document, so the profile
      // keeps its scripts and mail fields.
      bool loaded = LoadProfile(document, profile, false, found);
      if (found) return loaded;
    }
  }
  return false;
}

// The order of the rules decides, not the place of the hits: if rules 1 and 2 both match and rule
// 0 does not, rule 1 wins even if rule 2 matches on an earlier page. Without a document, rules or
// a hit the path comes back empty.
bool FindDocumentSpecificProfile(const CTextSearchRuleArray& rules, PDDoc document, CStringW& profilePath) {
  profilePath.Empty();
  CAcrobatDoc doc(document, true);
  if (!doc.GetPDDoc() || rules.GetSize() == 0) return false;
  // The rules are searched on a copy: their hits belong to this search, not
  // to the command's settings.
  CTextSearchRuleArray search;
  search.Copy(rules);
  if (!SearchPagesByTextRules(doc, search, false)) return false;
  for (INT_PTR i = 0; i < search.GetSize(); ++i)
    if (search[i].Hits.GetSize() > 0) {
      // For these rules the description holds the path of the profile.
      profilePath = search[i].Description;
      return true;
    }
  return false;
}

// The remembered documents and their source are emptied together, so that no source name stays
// behind for a list that is gone.
void CSplitFeatureState::Clear() {
  ManualOutputDocuments.RemoveAll();
  ManualOutputDocumentsSource.Empty();
  LastWatermarkText.Empty();
  LastSplitProfilePath.Empty();
}

CSplitFeatureState& GetSplitFeatureState() { return GetRemembered<CSplitFeatureState>(); }
