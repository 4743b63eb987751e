#include "automation/PageOperationCommands.h"

#include "common/CabinetAccess.h"
#include "common/Run.h"
#include "document/AcrobatDoc.h"
#include "document/PageAnchors.h"
#include "pageops/DividePagesSettings.h"
#include "pageops/DlgDeletePages.h"
#include "pageops/DlgDividePages.h"
#include "pageops/DlgFindPagesWithText.h"
#include "pageops/DlgSeparatePages.h"
#include "pageops/SeparatePagesBySize.h"
#include "pageops/TextSearchExtractSettings.h"
#include "pageops/TextSearchPageOps.h"
#include "split/SplitCommand.h"

// ---- Delete Page Ranges ----------------------------------------------------------

CBatchDeletePages::CBatchDeletePages() { SetTitles(u"Delete Page Ranges"); }

void CBatchDeletePages::InitDefaultParams() { ResetDefaultParams(); }

int CBatchDeletePages::ShowSettingsDialog(ASCab* params) {
  CDlgDeletePages dialog;
  dialog.m_anchorListOnly = true;
  CabGetText(dialog.m_text, "Ranges", *params);
  const INT_PTR result = dialog.DoModal();
  if (result == IDOK) CabPutText("Ranges", *params, dialog.m_text);
  return static_cast<int>(result);
}

bool CBatchDeletePages::ProcessDocument(AVCommand /*cmd*/, PDDoc doc, ASCab params, ProgressMonitor /*monitor*/) {
  CStringW ranges;
  CabGetText(ranges, "Ranges", params);
  ranges.Trim();
  if (ranges.IsEmpty()) {
    SetFailureReason(u"No pages are given to delete (\"Ranges\" is empty).");
    return false;
  }
  CAcrobatDoc document(doc, true);
  CPageRangeAnchorsArray anchors;
  CStringW refused;
  if (!ParsePageRangeAnchors(0, ranges, anchors, &refused)) {
    // Said as the command's dialog says it.
    CStringW reason;
    reason.Format(u"One of the pages (or page ranges) is not correctly specified: item number %d (%s).",
                  static_cast<int>(anchors.GetSize() + 1), refused.GetString());
    SetFailureReason(reason);
    return false;
  }
  unsigned deleted = 0;
  CStringArrayW messages;
  return ResolvePageReferences(document, anchors, deleted, messages);
}

// ---- Divide Pages ------------------------------------------------------------------

CBatchDividePagesCommand::CBatchDividePagesCommand() {
  SetTitles(u"Divide Pages");
  m_props.GroupTitle = u"Folinar Plug-in";
}

void CBatchDividePagesCommand::InitDefaultParams() {
  ASCab defaults = ResetDefaultParams();
  CDividePagesSettings().SaveToCab(defaults);
}

int CBatchDividePagesCommand::ShowSettingsDialog(ASCab* params) {
  CDlgDividePages dialog;
  dialog.m_settings.LoadFromCab(*params);
  const INT_PTR result = dialog.DoModal();
  if (result == IDOK) dialog.m_settings.SaveToCab(*params);
  return static_cast<int>(result);
}

bool CBatchDividePagesCommand::ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) {
  CDividePagesSettings settings;
  settings.LoadFromCab(params);
  // Parameters written by hand may count areas they do not hold (read as
  // empty ones): a page cut into parts with nothing to show is refused
  // before any page changes.
  for (INT_PTR i = 0; i < settings.OutputPages.GetSize(); ++i) {
    const ASFixedRect& area = settings.OutputPages[i];
    if (area.right == area.left || area.top == area.bottom) return false;
  }
  CAcrobatDoc document(doc, true);
  document.SetProgressMonitor(monitor, cmd);
  settings.m_progressMonitor = monitor;
  settings.m_progressClientData = cmd;
  return DividePages(settings, document);
}

// ---- Delete and Extract Pages By Search ------------------------------------------------

CBatchCommandPagesBySearch::CBatchCommandPagesBySearch(const char16_t* title, int dialogMode, Engine engine)
    : m_dialogMode(dialogMode), m_engine(engine) {
  SetTitles(title);
}

int CBatchCommandPagesBySearch::ShowSettingsDialog(ASCab* params) {
  CDlgFindPagesWithText dialog;
  dialog.m_settings.LoadFromCab(*params);
  if (m_dialogMode == CDlgFindPagesWithText::kExtract) {
    dialog.m_title = "Extract Pages by Text Search";
    dialog.m_mode = CDlgFindPagesWithText::kExtract;
  }
  // A cancelled dialog answers its own result, so the framework reports
  // cancelled and keeps the parameters.
  const INT_PTR result = dialog.DoModal();
  if (result != IDOK) return static_cast<int>(result);
  dialog.m_settings.SaveToCab(*params);
  return 1;
}

bool CBatchCommandPagesBySearch::ProcessDocument(AVCommand /*cmd*/, PDDoc doc, ASCab params,
                                                 ProgressMonitor /*monitor*/) {
  CStringArrayW log;
  CRun run;
  return m_engine(run, doc, params, log);
}

CBatchCommandDeletePagesBySearch::CBatchCommandDeletePagesBySearch()
    : CBatchCommandPagesBySearch(u"Delete Pages By Search", CDlgFindPagesWithText::kDelete,
                                 [](CRun&, PDDoc doc, ASConstCab params, CStringArrayW& log) {
                                   return DeletePagesBySearch(doc, params, log);
                                 }) {}

void CBatchCommandDeletePagesBySearch::InitDefaultParams() { ResetDefaultParams(); }

CBatchCommandExtractPagesBySearch::CBatchCommandExtractPagesBySearch()
    : CBatchCommandPagesBySearch(u"Extract Pages By Search", CDlgFindPagesWithText::kExtract, ExtractPagesBySearch) {}

void CBatchCommandExtractPagesBySearch::InitDefaultParams() {
  ASCab defaults = ResetDefaultParams();
  CTextSearchExtractSettings settings;
  settings.Prefix = u"Extracted from ";
  settings.SaveToCab(defaults);
}

// ---- Separate Pages By Size -----------------------------------------------------------

CBatchCommandSepatePagesBySize::CBatchCommandSepatePagesBySize() { SetTitles(u"Separate Pages By Size"); }

void CBatchCommandSepatePagesBySize::InitDefaultParams() { ResetDefaultParams(); }

int CBatchCommandSepatePagesBySize::ShowSettingsDialog(ASCab* params) {
  // A command that never had parameters starts from a new split command,
  // as a profile saved by the dialog does; reading the empty cabinet would
  // take the readers' defaults for missing keys instead.
  CSplitCommand command;
  if (ASCabNumEntries(*params) > 0) command.LoadFromCab(*params);
  CDlgSeparatePages dialog;
  dialog.CopyFrom(command);
  if (dialog.DoModal() != IDOK) return 0;
  // The one bookmarks box sets both the bookmarks and the link option.
  dialog.CopyTo(command);
  command.SaveToCab(*params);
  return 1;
}

bool CBatchCommandSepatePagesBySize::ProcessDocument(AVCommand /*cmd*/, PDDoc doc, ASCab params,
                                                     ProgressMonitor /*monitor*/) {
  CAcrobatDoc document(doc, true);
  CStringArrayW log;
  // Each document the sequence gives is a run of its own.
  CRun run;
  return SeparateDocumentPagesBySize(run, document, params, log);
}
