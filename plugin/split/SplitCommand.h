// The split command: everything one split needs (output, security and
// naming settings, the split method and the output documents), its cabinet
// form (also the body of split profiles, ".apr" files, and of the split
// batch command's parameters), the pre-split script, the settings a
// document picks for itself, and the naming of each output.
#pragma once

#include <functional>

#include "HostAPI.h"
#include "base/CString.h"
#include "document/PageRanges.h"
#include "document/SecuritySettings.h"
#include "mfc/Collections.h"
#include "mfc/Object.h"
#include "split/FileNaming.h"
#include "split/SplitOutputSettings.h"

class CAcrobatDoc;
class CRun;

// Split methods (CSplitCommand::SplitMode).
enum {
  SplitModeEqualParts = 0,
  SplitModeBookmarkLevels = 1,
  SplitModePageRanges = 2,
  SplitModeSeparatorPages = 3,
  SplitModeNone = 4
};

// The document information entry that names a document's own settings.
extern const char kDocumentSpecificSettingsKey[];

class CSplitCommand : public CObject {
  DECLARE_DYNAMIC(CSplitCommand)

 public:
  CSplitCommand();
  ~CSplitCommand() override;
  CSplitCommand(const CSplitCommand&) = delete;
  CSplitCommand& operator=(const CSplitCommand&) = delete;

  bool SaveToCab(ASCab cab) const;
  // False for a split mode outside 0 to 4, a missing "Settings" cabinet, or
  // a missing or damaged output document; what was read so far stays.
  bool LoadFromCab(ASConstCab cab);
  bool SaveSettingsToCab(ASCab cab) const;
  bool LoadSettingsFromCab(ASConstCab cab);

  // True when no script is asked for or the host ran it to the end.
  bool RunPreprocessingScript(CAcrobatDoc& document);
  // Replaces the settings by the profile the document names in its
  // information, or by the profile of the first document-specific rule that
  // matches it. A profile named by the document itself brings no scripts
  // and no e-mail fields: the command keeps its own scripts.
  bool LoadDocumentSpecificSettings(CAcrobatDoc& document);

  // Splits the open document by the settings: outputs named and written,
  // then the error log, index files, post-processing script, viewer and
  // e-mail. Changes the command (folder, flags, output documents with their
  // final paths), so each document wants a fresh copy. True when the
  // outputs were written, or there were none to write; false without
  // document, when the split method fails or finds nothing to split by (a
  // split by bookmarks without bookmarks, by separators with none found),
  // or an output or an index file could not be written. The names of the
  // outputs are the run's claims. Without a run the split is a run of its
  // own.
  bool SplitDocument(CRun& run, CAcrobatDoc& document);
  bool SplitDocument(CAcrobatDoc& document);

  // The lines that describe the settings in a processing report; replaces
  // the array's content.
  void DescribeSettings(CStringArrayW& lines) const;

  // The text of the automatic prefix for the output; unchanged for the
  // prefixes the split makes itself (0, 12, 13, 16) and unknown ones.
  bool GetFilenamePrefixValue(CAcrobatDoc& document, int outputIndex, CStringW& text);

  CSplitOutputSettings OutputSettings;
  CSecuritySettings SecuritySettings;
  CFileNamingSettings FilenameSettings;
  int SplitMode = SplitModePageRanges;
  CGroupOfPageRangesArray OutputDocuments;
  CStringW ErrorLogPath;
  // Paths no output of the next split may take, besides the input's own:
  // when several files are split in one go, the inputs and the outputs of
  // the files before. Not part of the settings (never saved).
  CStringArrayW ReservedPaths;
  // Why the last SplitDocument failed when the split method found nothing
  // to split by, or which index files it could not write, one line each
  // (the outputs are whole and stay); empty otherwise. Not part of the
  // settings.
  CStringW FailureReason;
  // The messages of the last SplitDocument that were to send outputs by
  // e-mail and did not go out, one line each ("E-mail of NAME was not sent:
  // WHY"); the outputs are whole and stay, but the split has not done all
  // it was asked. Not part of the settings.
  CStringArrayW MailFailures;
  // The lines of the last SplitDocument that says which files standing
  // under an output's name overwriting kept, as they may be newer than
  // the split, and the name the output took instead (written only). Not
  // part of the settings.
  CStringArrayW KeptFiles;
  // The last SplitDocument was stopped (the user's Cancel, a stop signal)
  // before its last output: it answered false, but has not failed. The
  // outputs written stay; nothing after them (index files, scripts,
  // e-mail, the error log) was done. Not part of the settings.
  bool Cancelled = false;
  // Told of each output of SplitDocument once it is whole under its name,
  // when it is: a caller that logs its run names the parts as they come,
  // so a run cut short names what it left. Not part of the settings.
  std::function<void(const CStringW& path)> OutputPlaced;

 private:
  bool LoadProfile(CAcrobatDoc& document, const CStringW& path, bool namedByDocument, bool& found);
};

// The profile path of the first rule (in list order) that finds its
// expression in the document; false when none does or the search fails.
bool FindDocumentSpecificProfile(const CTextSearchRuleArray& rules, PDDoc document, CStringW& profilePath);

// Appends the text of every name part of the command to the name, with the
// pages of the output document at the index. Nothing without an open
// document.
void BuildSplitOutputName(CSplitCommand& command, CAcrobatDoc& document, int outputIndex, CStringW& name);

// What the split feature keeps for the whole process.
struct CSplitFeatureState {
  // Output documents of the split dialog's tree and the document they were
  // made for.
  CGroupOfPageRangesArray ManualOutputDocuments;
  CStringW ManualOutputDocumentsSource;
  CStringW LastWatermarkText;
  CStringW LastSplitProfilePath;
  void Clear();
};
CSplitFeatureState& GetSplitFeatureState();
