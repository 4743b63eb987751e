/*
 * Lets the user build and edit the tree of components a PDF's new name is made from, with a second
 * dialog for the clean-up, case and script options. While the window is open the tree is the true
 * state: its items carry pointers to components owned by m_components, and CollectTree copies the
 * tree back into NameParts before settings are saved. Loading goes the other way, from a cabinet
 * into NameParts and through FillTree into the tree. Pressing OK leaves the result in SettingsCab
 * as well as in the record.
 */
#include "pageops/DlgAutoRename.h"

#include "DialogIds.h"
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/HelpFile.h"
#include "common/HostOwners.h"
#include "common/LanguageTable.h"
#include "common/SettingsWrites.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "split/DlgNaming.h"
#include "split/DlgOutputOptions.h"
#include "split/DlgRenamingRules.h"
#include "split/DlgTextSearch.h"
#include "split/NamePartEditors.h"

#include <utility>
#include <vector>

namespace {

constexpr int kTree = IDC_AR_TREE, kAdd = IDC_AR_ADD, kAddRule = IDC_AR_ADD_RULE, kEdit = IDC_AR_EDIT,
              kDuplicate = IDC_AR_DUPLICATE, kRemove = IDC_AR_REMOVE, kRemoveAll = IDC_AR_REMOVE_ALL,
              kUp = IDC_AR_MOVE_UP, kDown = IDC_AR_MOVE_DOWN, kOptions = IDC_AR_OPTIONS,
              kMoveOnSuccess = IDC_AR_MOVE_ON_SUCCESS, kSelectFolder = IDC_AR_SELECT_FOLDER,
              kFolderText = IDC_AR_OUTPUT_FOLDER, kSave = IDC_AR_SAVE_SETTINGS, kLoad = IDC_AR_LOAD_SETTINGS;

constexpr char kHelpTopic[] = "RenamingPDFFiles.htm";
constexpr char kTutorialsAddress[] = "https://www.corvantis.com/tutorials/";
constexpr char kSupportAddress[] = "mailto:support@corvantis.com";
constexpr char kProfileFilter[] = "Document Naming Settings (*.docren)|*.docren; *.docren|All Files (*.*)|*.*||";
constexpr char kRulePrompt[] =
    "Enter a search expression to create a renaming rule. If the document matches the rule, then all filenaming "
    "components below it are used to name the file.";

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAutoRename, CDialog)
ON_BN_CLICKED(kAdd, &CDlgAutoRename::OnAdd)
ON_BN_CLICKED(kAddRule, &CDlgAutoRename::OnAddRule)
ON_BN_CLICKED(kEdit, &CDlgAutoRename::OnEdit)
ON_BN_CLICKED(kDuplicate, &CDlgAutoRename::OnDuplicate)
ON_BN_CLICKED(kRemove, &CDlgAutoRename::OnRemove)
ON_BN_CLICKED(kRemoveAll, &CDlgAutoRename::OnRemoveAll)
ON_BN_CLICKED(kUp, &CDlgAutoRename::OnMoveUp)
ON_BN_CLICKED(kDown, &CDlgAutoRename::OnMoveDown)
ON_BN_CLICKED(kOptions, &CDlgAutoRename::OnOptions)
ON_BN_CLICKED(kMoveOnSuccess, &CDlgAutoRename::OnMoveOnSuccessClicked)
ON_BN_CLICKED(kSelectFolder, &CDlgAutoRename::OnSelectOutputFolder)
ON_BN_CLICKED(kSave, &CDlgAutoRename::OnSaveSettings)
ON_BN_CLICKED(kLoad, &CDlgAutoRename::OnLoadSettings)
ON_NOTIFY(NM_DBLCLK, kTree, &CDlgAutoRename::OnTreeDoubleClick)
ON_NOTIFY(TVN_SELCHANGED, kTree, &CDlgAutoRename::OnTreeSelChanged)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, &CDlgAutoRename::OnToolTipText)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgAutoRename::CDlgAutoRename(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

CDlgAutoRename::~CDlgAutoRename() {
  // OnOK creates the cabinet and it outlives the window, so a caller can read it after DoModal.
  // One that takes it over has to null the member, or it is destroyed twice.
  if (SettingsCab) ASCabDestroy(SettingsCab);
}

void CDlgAutoRename::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kTree, m_tree);
  // DDX_Check needs an int, so the bool passes through m_moveOnSuccess. When the dialog is being
  // read, DDX_Check overwrites this first assignment with the state of the box.
  m_moveOnSuccess = MoveOnSuccess ? 1 : 0;
  DDX_Check(dx, kMoveOnSuccess, m_moveOnSuccess);
  MoveOnSuccess = m_moveOnSuccess != 0;
}

BOOL CDlgAutoRename::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_tree; the tree cannot be used before it.
  CDialog::OnInitDialog();
  SetBoldFont(*this, m_boldFont, {IDC_AR_INFORMATION_GROUP, IDC_AR_COMPOSE_GROUP});
  for (const LinkSetup& link : {
           LinkSetup{.link = &m_learnLink,
          .id = IDC_AR_LEARN_MORE,
          .tip = "Click to open a help topic that explains how to use this operation",
          .url = kHelpTopic},
           LinkSetup{.link = &m_tutorialsLink,
           .id = IDC_AR_TUTORIALS,
           .tip = "Click to visit online collection of step-by-step tutorials",
           .url = kTutorialsAddress,
           .helpTopic = false},
           LinkSetup{.link = &m_emailLink,
           .id = IDC_AR_EMAIL,
           .tip = "Click to send us an email...",
           .url = kSupportAddress,
           .helpTopic = false},
       })
    SetUpLink(this, link);
  RECT up{};
  ::GetWindowRect(::GetDlgItem(m_hWnd, kUp), &up);
  // A button up to 32 pixels wide gets the 16-pixel icon, a wider one the 32-pixel icon.
  int size = up.right - up.left <= 32 ? 16 : 32;
  for (const auto& icon : {std::pair{kUp, 171}, std::pair{kDown, 172}}) {
    // LR_SHARED leaves the icon to the system, so nothing here destroys it.
    HANDLE picture = LoadImageA(GetModuleInstance(), MAKEINTRESOURCEA(icon.second), IMAGE_ICON, size, size, LR_SHARED);
    ::SendMessageA(::GetDlgItem(m_hWnd, icon.first), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture));
  }
  SetDlgItemText(kFolderText, OutputFolder);
  if (BatchMode)
    for (int id : {kMoveOnSuccess, kSelectFolder, kFolderText})
      if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  FillTree();
  if (HTREEITEM first = m_tree.GetRootItem()) m_tree.SelectItem(first);
  UpdateButtons();
  return TRUE;
}

// ---- the tree and its components

CFileNamePart* CDlgAutoRename::ComponentOf(HTREEITEM item) const {
  // The pointer is borrowed from m_components; it is null for a null item and for one that
  // ForgetComponent has cleared.
  return item ? reinterpret_cast<CFileNamePart*>(m_tree.GetItemData(item)) : nullptr;
}

HTREEITEM CDlgAutoRename::InsertComponent(const CFileNamePart& part, HTREEITEM parent, HTREEITEM after) {
  HTREEITEM item = m_tree.InsertItem(part.GetDescriptionW().GetString(), parent ? parent : TVI_ROOT, after);
  if (!item) return nullptr;
  // The component is held through a unique_ptr, so the address put in the item stays good when the
  // vector grows. Its Childs are copied too, but CollectTree goes by the items below it in the
  // tree.
  m_components.push_back(std::make_unique<CFileNamePart>(part));
  m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(m_components.back().get()));
  return item;
}

void CDlgAutoRename::InsertComponents(const CFileNamePartArray& parts, HTREEITEM parent) {
  // Each level of components below the item of its rule, walked with an
  // explicit stack; a loaded settings record is already depth-bounded.
  struct Level {
    // Points into the caller's array, which must stay unchanged until the walk ends.
    const CFileNamePartArray* parts;
    HTREEITEM parent;
  };
  std::vector<Level> pending{{&parts, parent}};
  while (!pending.empty()) {
    Level level = pending.back();
    pending.pop_back();
    for (INT_PTR i = 0; i < level.parts->GetSize(); ++i) {
      const CFileNamePart& part = level.parts->GetAt(i);
      HTREEITEM item = InsertComponent(part, level.parent, TVI_LAST);
      if (item && part.Childs.GetSize() > 0) pending.push_back({&part.Childs, item});
    }
    // Done after the children are in, since a tree item without children does not expand.
    if (level.parent) m_tree.Expand(level.parent, TVE_EXPAND);
  }
}

// Appends to what the tree holds, so a caller refilling it has to run ClearTree first.
void CDlgAutoRename::FillTree() { InsertComponents(NameParts, nullptr); }

void CDlgAutoRename::ForgetComponent(HTREEITEM item) {
  const CFileNamePart* component = ComponentOf(item);
  std::erase_if(m_components, [&](const auto& owned) { return owned.get() == component; });
  // Cleared so that ComponentOf gives null instead of a freed pointer while the item is still in
  // the tree.
  m_tree.SetItemData(item, 0);
}

void CDlgAutoRename::FreeComponents(HTREEITEM first) {
  std::vector<HTREEITEM> pending;
  // Takes the given item and the siblings after it, then everything below them. The items stay in
  // the tree; the caller deletes them.
  for (HTREEITEM item = first; item; item = m_tree.GetNextSiblingItem(item)) pending.push_back(item);
  while (!pending.empty()) {
    HTREEITEM item = pending.back();
    pending.pop_back();
    ForgetComponent(item);
    for (HTREEITEM child = m_tree.GetChildItem(item); child; child = m_tree.GetNextSiblingItem(child))
      pending.push_back(child);
  }
}

void CDlgAutoRename::ClearTree() {
  if (m_tree.GetSafeHwnd()) m_tree.DeleteAllItems();
  m_components.clear();
}

void CDlgAutoRename::OnDestroy() {
  // The tree control still exists here, since a parent gets WM_DESTROY before its children.
  // NameParts has to be collected earlier, as OnOK does through SaveToCab.
  ClearTree();
  CDialog::OnDestroy();
}

void CDlgAutoRename::CollectTree() {
  if (!m_tree.GetSafeHwnd()) return;
  NameParts.RemoveAll();
  // Depth-first over the items, each component's children collected into
  // the copy made for it; the copies are moved up once their level is done.
  struct Frame {
    HTREEITEM next;
    CFileNamePartArray parts;
    CFileNamePart part;  // the rule whose children these are
  };
  std::vector<Frame> stack;
  // The bottom frame stands for the top level and has no rule of its own. For a component A
  // followed by a rule R holding B: A goes into the bottom frame, R opens a second frame, B goes
  // into that one, and when it runs out R with B is added after A.
  stack.push_back({m_tree.GetRootItem(), {}, {}});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (!top.next) {
      if (stack.size() == 1) {
        NameParts.Copy(top.parts);
        stack.pop_back();
        break;
      }
      Frame done = std::move(stack.back());
      stack.pop_back();
      // The children found in the tree replace those that came with the stored copy, which may be
      // out of date.
      done.part.Childs.Copy(done.parts);
      stack.back().parts.Add(done.part);
      continue;
    }
    HTREEITEM item = top.next;
    // Advanced before the push below: push_back may move the frames and leave top dangling, and
    // this frame has to resume at the next sibling.
    top.next = m_tree.GetNextSiblingItem(item);
    const CFileNamePart* stored = ComponentOf(item);
    if (!stored) continue;
    HTREEITEM child = m_tree.GetChildItem(item);
    // The stack size is 1 for top-level items. Past the limit an item is kept as a leaf and its
    // children are left out.
    if (child && int(stack.size()) <= kMaxNamePartDepth) {
      Frame frame{child, {}, *stored};
      stack.push_back(std::move(frame));
    } else {
      CFileNamePart part(*stored);
      part.Childs.RemoveAll();
      top.parts.Add(part);
    }
  }
}

// ---- buttons

void CDlgAutoRename::UpdateButtons() {
  HTREEITEM selected = m_tree.GetSafeHwnd() ? m_tree.GetSelectedItem() : nullptr;
  bool any = m_tree.GetSafeHwnd() && m_tree.GetRootItem();
  auto enable = [this](int id, bool on) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on);
  };
  // Moving works among siblings, so the first or last item of a rule cannot go further, even
  // inside a longer tree.
  enable(kUp, selected && m_tree.GetPrevSiblingItem(selected));
  enable(kDown, selected && m_tree.GetNextSiblingItem(selected));
  for (int id : {kEdit, kDuplicate, kRemove}) enable(id, selected != nullptr);
  for (int id : {kSave, kRemoveAll, IDOK}) enable(id, any);
  enable(kSelectFolder, IsDlgButtonChecked(kMoveOnSuccess) == BST_CHECKED);
}

void CDlgAutoRename::OnTreeSelChanged(NMHDR*, LRESULT* result) {
  UpdateButtons();
  if (result) *result = 0;
}

void CDlgAutoRename::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
  OnEdit();
  // A nonzero result stops the tree from also expanding or collapsing the item.
  if (result) *result = 1;
}

void CDlgAutoRename::OnMoveOnSuccessClicked() { UpdateButtons(); }

// Runs the editor that fits the component's kind and changes part in place; false means cancelled
// or failed. Callers pass a copy or a new component and store it on true, so a cancelled edit
// changes nothing in the tree.
bool CDlgAutoRename::EditComponent(CFileNamePart& part) {
  switch (part.FileConstructionMode) {
    case NamePartNumber: return EditNumberPart(part, this);
    case NamePartLetter:
    case NamePartPageLabel: return true;
    case NamePartTextFromArea: {
      AVAlertNote("Press OK button to select a sample PDF file for defining an area where to extract text.");
      CStringW path;
      if (!HostOpenPdfFileDialog(u"Open", path, nullptr)) return false;
      CAcrobatDoc sample;
      if (!sample.OpenDocument(path)) {
        AVAlertNote("Cannot open selected PDF document.\nMake sure it is not password-protected.");
        return false;
      }
      // The area can still be drawn over a document that forbids copying.
      if (!sample.IsPageCopyAllowed())
        AVAlertConfirm(
            "Document access permissions do not allow text extraction from this document.\nYou still can use this "
            "document to define an area on the page.");
      // The sample has to stay open until the editor returns, because the editor is given its
      // PDDoc.
      bool edited = EditAreaPart(
          part, this, sample.GetPDDoc(),
          "This dialog provides a way to define location of the text that will be used as part of the output file "
          "name. Halvermo automatically extracts text located in the specified area and appends it to the output "
          "file name.");
      sample.Close();
      return edited;
    }
    case NamePartTextBySearch: {
      CDlgTextSearchWithFormat search(this);
      search.m_instruction = "Enter a search expression to use for finding text to add to the output filename.";
      search.m_query.Copy(part.SearchQuery);
      // Pages are stored from 0 and shown from 1: a stored 0 is shown as 1, and an entered 4 is
      // stored as 3.
      search.m_pageNumber = part.PageNumber + 1;
      search.m_showFormat = true;
      if (search.DoModal() != IDOK) return false;
      part.SearchQuery.Copy(search.m_query);
      part.PageNumber = search.m_pageNumber - 1;
      return true;
    }
    case NamePartCustomText: return EditCustomTextPart(part, this);
    case NamePartOriginalFilename: part.FileConstructionMode = NamePartOriginalFilename; return true;
    case NamePartRule: {
      CDlgTextSearchRule rule(this);
      rule.m_caption = "Renaming Rule";
      rule.m_instruction = kRulePrompt;
      rule.m_query.Copy(part.SearchQuery);
      rule.m_pageNumber = part.PageNumber + 1;
      if (rule.DoModal() != IDOK) return false;
      part.SearchQuery.Copy(rule.m_query);
      part.PageNumber = rule.m_pageNumber - 1;
      return true;
    }
    case NamePartLookup: return EditLookupPart(part, this);
    // An unknown kind counts as cancelled, so OnAdd inserts nothing for it.
    default: return false;
  }
}

void CDlgAutoRename::OnAdd() {
  CDlgSelectWhatToAddToFilenameRename kinds(this);
  kinds.m_kind = NamePartOriginalFilename;
  if (kinds.DoModal() != IDOK) return;
  CFileNamePart part;
  part.FileConstructionMode = kinds.m_kind;
  // Edited before it is inserted, so a cancel leaves no half-made item behind.
  if (!EditComponent(part)) return;
  HTREEITEM selected = m_tree.GetSelectedItem();
  HTREEITEM item;
  const CFileNamePart* current = ComponentOf(selected);
  // A selected rule takes the new component as its last child; another selected item gets it right
  // after itself on the same level; with nothing selected it goes to the end of the top level.
  if (current && current->FileConstructionMode == NamePartRule) item = InsertComponent(part, selected, TVI_LAST);
  else if (selected) item = InsertComponent(part, m_tree.GetParentItem(selected), selected);
  else item = InsertComponent(part, nullptr, TVI_LAST);
  if (selected) m_tree.Expand(m_tree.GetParentItem(item) ? m_tree.GetParentItem(item) : selected, TVE_EXPAND);
  if (item) m_tree.SelectItem(item);
  UpdateButtons();
}

void CDlgAutoRename::OnAddRule() {
  CDlgTextSearchRule dialog(this);
  dialog.m_caption = "Renaming Rule";
  dialog.m_instruction = kRulePrompt;
  if (dialog.DoModal() != IDOK) return;
  CFileNamePart part;
  part.FileConstructionMode = NamePartRule;
  part.SearchQuery.Copy(dialog.m_query);
  part.PageNumber = dialog.m_pageNumber - 1;
  HTREEITEM selected = m_tree.GetSelectedItem();
  HTREEITEM parent = selected ? m_tree.GetParentItem(selected) : nullptr;
  HTREEITEM under = nullptr;
  // The question comes up when the selected item lies inside a rule. NO puts the new rule at the
  // end of that enclosing rule, not below the selected item; YES, like a selection on the top
  // level, puts it at the end of the tree.
  if (parent) {
    int answer = AfxMessageBox(
        "Click YES button to add a top level rule.\nClick NO to add a rule under an existing rule (currently "
        "selected).",
        MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    if (answer == IDNO) under = parent;
  }
  HTREEITEM item = InsertComponent(part, under, TVI_LAST);
  if (under) m_tree.Expand(under, TVE_EXPAND);
  if (item) m_tree.SelectItem(item);
  UpdateButtons();
}

void CDlgAutoRename::OnEdit() {
  HTREEITEM selected = m_tree.GetSelectedItem();
  CFileNamePart* stored = ComponentOf(selected);
  if (!stored) return;
  // Edited as a copy and assigned back into the same object, so the address held by the item stays
  // valid. The label was made when the item was inserted and has to be renewed by hand.
  CFileNamePart part(*stored);
  if (!EditComponent(part)) return;
  *stored = part;
  m_tree.SetItemText(selected, part.GetDescriptionW().GetString());
  UpdateButtons();
}

void CDlgAutoRename::OnDuplicate() {
  HTREEITEM selected = m_tree.GetSelectedItem();
  const CFileNamePart* stored = ComponentOf(selected);
  if (!stored) {
    AVAlertNote("Please select a component to duplicate.");
    return;
  }
  CFileNamePart copy(*stored);
  HTREEITEM item = InsertComponent(copy, m_tree.GetParentItem(selected), selected);
  // The children the component held when its item was last inserted or
  // edited come along below the copy.
  if (item) {
    InsertComponents(copy.Childs, item);
    m_tree.SelectItem(item);
  }
  UpdateButtons();
}

void CDlgAutoRename::OnRemove() {
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) {
    AfxMessageBox("Please select a filename component you want to delete.");
    return;
  }
  HTREEITEM previous = m_tree.GetPrevSiblingItem(selected);
  // Components are released while the items can still be walked; DeleteItem then removes the item
  // with everything below it.
  ForgetComponent(selected);
  FreeComponents(m_tree.GetChildItem(selected));
  m_tree.DeleteItem(selected);
  HTREEITEM next = previous ? previous : m_tree.GetRootItem();
  if (next) m_tree.SelectItem(next);
  UpdateButtons();
}

void CDlgAutoRename::OnRemoveAll() {
  if (!AVAlertConfirm("Do you reall want to clear all filename components?")) return;
  ClearTree();
  NameParts.RemoveAll();
  UpdateButtons();
}

void CDlgAutoRename::MoveSelected(bool down) {
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) return;
  HTREEITEM other = down ? m_tree.GetNextSiblingItem(selected) : m_tree.GetPrevSiblingItem(selected);
  // An item does not leave its level: without a sibling on that side nothing happens.
  if (!other) return;
  // The components change places; the children of both items stay.
  DWORD_PTR data = m_tree.GetItemData(selected);
  CStringW text = m_tree.GetItemTextW(selected);
  m_tree.SetItemData(selected, m_tree.GetItemData(other));
  m_tree.SetItemText(selected, m_tree.GetItemTextW(other).GetString());
  m_tree.SetItemData(other, data);
  m_tree.SetItemText(other, text.GetString());
  // The selection follows the moved component, so a repeated click moves it on.
  m_tree.SelectItem(other);
  UpdateButtons();
}

void CDlgAutoRename::OnMoveUp() { MoveSelected(false); }
void CDlgAutoRename::OnMoveDown() { MoveSelected(true); }

void CDlgAutoRename::OnOptions() {
  // The options dialog works on its own copies, so a cancel leaves this record as it was. Its
  // check box values are integers, hence the comparisons with 0 on the way back.
  CDlgAutoRenameOptions options(this);
  options.TextCase = TextCase;
  options.RenameRules.Copy(RenameRules);
  options.OverwriteExisting = OverwriteExisting;
  options.MaxFilename = MaxFilename;
  options.UseReplaceRules = UseReplaceRules;
  options.ExecuteScript = ExecuteScript;
  options.Script = Script;
  if (options.DoModal() != IDOK) return;
  TextCase = options.TextCase;
  RenameRules.Copy(options.RenameRules);
  OverwriteExisting = options.OverwriteExisting != 0;
  MaxFilename = options.MaxFilename;
  UseReplaceRules = options.UseReplaceRules != 0;
  ExecuteScript = options.ExecuteScript != 0;
  Script = options.Script;
}

void CDlgAutoRename::OnSelectOutputFolder() {
  UpdateData(TRUE);
  CStringW folder(OutputFolder);
  if (!HostChooseFolderDialog(u"Select output folder", folder)) return;
  OutputFolder = folder;
  SetDlgItemText(kFolderText, OutputFolder);
}

void CDlgAutoRename::OnSaveSettings() {
  if (!m_tree.GetRootItem()) return;
  CFileDialog chooser(FALSE, "docren", u"File Naming Settings", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kProfileFilter,
                      this);
  if (chooser.DoModal() != IDOK) return;
  HostCab cab(ASCabNew());
  SaveToCab(cab.get());
  const CStringW path = chooser.GetPathName();
  if (!WriteCabToFile(path, cab.get())) ReportSettingsNotWritten(path);
}

void CDlgAutoRename::OnLoadSettings() {
  CFileDialog chooser(TRUE, "docren", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kProfileFilter, this);
  if (chooser.DoModal() != IDOK) return;
  // Read before anything is cleared: a file without a cabinet leaves the tree and the settings
  // untouched.
  HostCab cab(ReadCabFromFile(chooser.GetPathName()));
  if (!cab) {
    AVAlertNote("An error occured while trying to read settings from selected file.");
    return;
  }
  ClearTree();
  NameParts.RemoveAll();
  LoadFromCab(cab.get());
  SetDlgItemText(kFolderText, OutputFolder);
  // Set by hand: otherwise the next UpdateData(TRUE) would read the old box state back into
  // MoveOnSuccess.
  CheckDlgButton(kMoveOnSuccess, MoveOnSuccess ? BST_CHECKED : BST_UNCHECKED);
  FillTree();
  if (HTREEITEM first = m_tree.GetRootItem()) m_tree.SelectItem(first);
  UpdateButtons();
}

bool CDlgAutoRename::SaveToCab(ASCab cab) {
  // With a window the record is first brought up to date from the controls and the tree; without
  // one NameParts is written as it stands.
  if (GetSafeHwnd()) {
    UpdateData(TRUE);
    CollectTree();
  }
  return CAutoRenameSettings::SaveToCab(cab);
}

void CDlgAutoRename::OnOK() {
  // Created on the first press and used again if a check below refuses the folder and OK is
  // pressed once more. It is filled before those checks, so its presence alone does not mean the
  // dialog was accepted.
  if (!SettingsCab) SettingsCab = ASCabNew();
  SaveToCab(SettingsCab);
  if (IsDlgButtonChecked(kMoveOnSuccess) == BST_CHECKED) {
    if (OutputFolder.IsEmpty()) {
      AVAlertNote("Please select an output folder to move files after renaming.");
      return;
    }
    if (!IsFolder(OutputFolder)) {
      AVAlertNote("The selected output folder does not exist.\nPlease select a different folder.");
      return;
    }
  }
  EndDialog(IDOK);
}

BOOL CDlgAutoRename::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
  UINT_PTR id = header->idFrom;
  // With TTF_IDISHWND set, idFrom holds the control's window handle and not its id.
  if (info->uFlags & TTF_IDISHWND) id = UINT_PTR(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)));
  // Static, because lpszText keeps pointing at the text after this handler returns.
  static const struct {
    int id;
    const char* text;
  } kTips[] = {
      {kAdd, "Click to add a new filename component"},
      {kAddRule, "Click to add a new rule"},
      {kRemoveAll, "Click to remove all components and clear the list"},
      {kRemove, "Click to remove currently selected component"},
      {kSave, "Save current settings into a file"},
      {kLoad, "Load settings from a previously saved file"},
      {kUp, "Move current component up in the list"},
      {kDown, "Move current component down in the list"},
      {kOptions, "Click to edit processing options"},
      {kEdit, "Click to edit a currently selected component"},
      {kDuplicate, "Click to duplicate a currently selected component"},
  };
  for (const auto& tip : kTips)
    if (UINT_PTR(tip.id) == id) {
      info->lpszText = const_cast<char*>(tip.text);
      if (result) *result = 0;
      return TRUE;
    }
  return FALSE;
}

// ---- options

BEGIN_MESSAGE_MAP(CDlgAutoRenameOptions, CDialogEx)
ON_BN_CLICKED(IDC_ARO_RULES, &CDlgAutoRenameOptions::OnSpecifyRules)
ON_BN_CLICKED(IDC_ARO_HELP, &CDlgAutoRenameOptions::OnHelp)
ON_BN_CLICKED(IDC_ARO_USE_RULES, &CDlgAutoRenameOptions::OnBoxClicked)
ON_BN_CLICKED(IDC_ARO_EXECUTE_SCRIPT, &CDlgAutoRenameOptions::OnBoxClicked)
END_MESSAGE_MAP()

CDlgAutoRenameOptions::CDlgAutoRenameOptions(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

void CDlgAutoRenameOptions::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  // TextCase and Script are not exchanged here; OnInitDialog and OnOK carry them by hand.
  DDX_Control(dx, IDC_ARO_TEXT_CASE, m_case);
  DDX_Check(dx, IDC_ARO_OVERWRITE, OverwriteExisting);
  DDX_Text(dx, IDC_ARO_MAX_LENGTH, MaxFilename);
  DDX_Check(dx, IDC_ARO_USE_RULES, UseReplaceRules);
  DDX_Check(dx, IDC_ARO_EXECUTE_SCRIPT, ExecuteScript);
}

BOOL CDlgAutoRenameOptions::OnInitDialog() {
  // Limited before the base call, which writes MaxFilename into its box: 0 is shown as 1 and 500
  // as 200.
  if (MaxFilename < 1) MaxFilename = 1;
  if (MaxFilename > 200) MaxFilename = 200;
  CDialogEx::OnInitDialog();
  m_case.ResetContent();
  AddTextCaseItems(m_case);
  // Looked up by item data, not position; a value the list lacks falls back to the first entry.
  if (!SelectComboItemByData(m_case, DWORD_PTR(TextCase))) m_case.SetCurSel(0);
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_ARO_SCRIPT), Script);
  OnBoxClicked();
  return TRUE;
}

void CDlgAutoRenameOptions::OnBoxClicked() {
  if (CWnd* rules = GetDlgItem(IDC_ARO_RULES))
    rules->EnableWindow(IsDlgButtonChecked(IDC_ARO_USE_RULES) == BST_CHECKED);
  if (CWnd* script = GetDlgItem(IDC_ARO_SCRIPT))
    script->EnableWindow(IsDlgButtonChecked(IDC_ARO_EXECUTE_SCRIPT) == BST_CHECKED);
}

void CDlgAutoRenameOptions::OnSpecifyRules() {
  CDlgSpecifyRenamingRules rules(this);
  rules.m_rules.Copy(RenameRules);
  if (rules.DoModal() != IDOK) return;
  // Changes this dialog's copy; CDlgAutoRename takes it over when the options are accepted.
  RenameRules.Copy(rules.m_rules);
}

void CDlgAutoRenameOptions::OnHelp() { OpenHelpTopic("UseWHSScriptAutoRename.htm"); }

void CDlgAutoRenameOptions::OnOK() {
  // False when the length is not a number; MFC has told the user by then, and the dialog stays
  // open.
  if (!UpdateData(TRUE)) return;
  if (MaxFilename < 1) {
    AVAlertNote("Maximum allowed file name length is too small.");
    return;
  }
  if (MaxFilename > 256) {
    AVAlertNote("Maximum allowed file name length is too big.");
    return;
  }
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_ARO_SCRIPT), Script);
  int selected = m_case.GetCurSel();
  // The data of the chosen item is the stored value; no selection gives 0.
  TextCase = selected >= 0 ? int(m_case.GetItemData(selected)) : 0;
  EndDialog(IDOK);
}
