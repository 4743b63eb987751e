#include "automation/PageOperationCommands.h"

#include "common/CabinetAccess.h"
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

namespace {

void SetTitle(CBatchCommandProps& props, const char* title) {
  props.Title = title;
  props.GenericTitle = title;
}

// The search dialog over the parameters, in delete or extract mode. A
// cancelled dialog answers its own result, so the framework reports
// cancelled and keeps the parameters.
int ShowSearchDialog(ASCab* params, int mode) {
  CDlgFindPagesWithText dialog;
  dialog.m_settings.LoadFromCab(*params);
  if (mode == CDlgFindPagesWithText::kExtract) {
    dialog.m_title = "Extract Pages by Text Search";
    dialog.m_mode = CDlgFindPagesWithText::kExtract;
  }
  const INT_PTR result = dialog.DoModal();
  if (result != IDOK) return static_cast<int>(result);
  dialog.m_settings.SaveToCab(*params);
  return 1;
}

}  // namespace

// ---- Delete Page Ranges ----------------------------------------------------------

CBatchDeletePages::CBatchDeletePages() { SetTitle(m_props, "Delete Page Ranges"); }

void CBatchDeletePages::InitDefaultParams() { ResetDefaultParams(); }

int CBatchDeletePages::ShowSettingsDialog(ASCab* params) {
  CDlgDeletePages dialog;
  CabGetString(dialog.m_text, "Ranges", *params);
  const INT_PTR result = dialog.DoModal();
  if (result == IDOK) CabPutTextA("Ranges", *params, dialog.m_text);
  return static_cast<int>(result);
}

bool CBatchDeletePages::ProcessDocument(AVCommand /*cmd*/, PDDoc doc, ASCab params, ProgressMonitor /*monitor*/) {
  CStringA ranges;
  CabGetString(ranges, "Ranges", params);
  ranges.Trim();
  if (ranges.IsEmpty()) return false;
  CAcrobatDoc document(doc, true);
  CPageRangeAnchorsArray anchors;
  if (!ParsePageRangeAnchors(0, ranges, anchors)) return false;
  unsigned deleted = 0;
  CStringArrayW messages;
  return ResolvePageReferences(document, anchors, deleted, messages);
}

// ---- Divide Pages ------------------------------------------------------------------

CBatchDividePagesCommand::CBatchDividePagesCommand() {
  SetTitle(m_props, "Divide Pages");
  m_props.GroupTitle = "Folinar Plug-in";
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
  document.m_progressMonitor = monitor;
  document.m_progressClientData = cmd;
  settings.m_progressMonitor = monitor;
  settings.m_progressClientData = cmd;
  return DividePages(settings, document);
}

// ---- Delete and Extract Pages By Search ------------------------------------------------

CBatchCommandDeletePagesBySearch::CBatchCommandDeletePagesBySearch() {
  SetTitle(m_props, "Delete Pages By Search");
}

void CBatchCommandDeletePagesBySearch::InitDefaultParams() { ResetDefaultParams(); }

int CBatchCommandDeletePagesBySearch::ShowSettingsDialog(ASCab* params) {
  return ShowSearchDialog(params, CDlgFindPagesWithText::kDelete);
}

bool CBatchCommandDeletePagesBySearch::ProcessDocument(AVCommand /*cmd*/, PDDoc doc, ASCab params,
                                                       ProgressMonitor /*monitor*/) {
  CStringArrayW log;
  return DeletePagesBySearch(doc, params, log);
}

CBatchCommandExtractPagesBySearch::CBatchCommandExtractPagesBySearch() {
  SetTitle(m_props, "Extract Pages By Search");
}

void CBatchCommandExtractPagesBySearch::InitDefaultParams() {
  ASCab defaults = ResetDefaultParams();
  CTextSearchExtractSettings settings;
  settings.Prefix = u"Extracted from ";
  settings.SaveToCab(defaults);
}

int CBatchCommandExtractPagesBySearch::ShowSettingsDialog(ASCab* params) {
  return ShowSearchDialog(params, CDlgFindPagesWithText::kExtract);
}

bool CBatchCommandExtractPagesBySearch::ProcessDocument(AVCommand /*cmd*/, PDDoc doc, ASCab params,
                                                        ProgressMonitor /*monitor*/) {
  CStringArrayW log;
  return ExtractPagesBySearch(doc, params, log);
}

// ---- Separate Pages By Size -----------------------------------------------------------

CBatchCommandSepatePagesBySize::CBatchCommandSepatePagesBySize() { SetTitle(m_props, "Separate Pages By Size"); }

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
  return SeparateDocumentPagesBySize(document, params, log);
}
