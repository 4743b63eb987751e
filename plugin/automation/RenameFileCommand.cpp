#include "automation/RenameFileCommand.h"

#include "common/Run.h"
#include "document/AcrobatDoc.h"
#include "pageops/DlgAutoRename.h"
#include "pageops/RenameFile.h"

int& CBatchCommandRenameFile::RenameCounter = ::RenameCounter;

CBatchCommandRenameFile::CBatchCommandRenameFile() { SetTitles(u"Auto-Rename File"); }

void CBatchCommandRenameFile::InitDefaultParams() {
  // No defaults: keys the parameters lack take the settings' own defaults
  // when the command runs.
  ResetDefaultParams();
}

int CBatchCommandRenameFile::ShowSettingsDialog(ASCab* params) {
  CDlgAutoRename dialog;
  dialog.LoadFromCab(*params);
  const INT_PTR result = dialog.DoModal();
  if (result == IDOK && dialog.SettingsCab) {
    // The parameters become the dialog's settings: entries the dialog no
    // longer writes (a removed component's "NamePart%d", the older narrow
    // "OutputFolder" that readers prefer) would otherwise come back.
    ASCabMakeEmpty(*params);
    ASCabCopy(dialog.SettingsCab, *params);
  }
  return static_cast<int>(result);
}

bool CBatchCommandRenameFile::ProcessDocument(AVCommand /*cmd*/, PDDoc doc, ASCab params, ProgressMonitor /*monitor*/) {
  CAcrobatDoc document(doc, true);
  CStringArrayW log;
  // Each document the sequence gives is a run of its own.
  CRun run;
  // The host keeps the document open: its file is copied to the new name.
  return RenameDocumentFile(run, document, params, false, log);
}
