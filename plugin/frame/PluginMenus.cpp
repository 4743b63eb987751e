/*
 * Builds the plug-in's menus and toolbar in the host from constant tables that pair titles and
 * names with the procedures to run. AddPluginMenus takes the menu tables through AddSubmenu and
 * AddItems down to AddItem, while CreatePluginToolbar walks the button table itself. Both register
 * procedures through Callback, so a click goes from the host straight to the procedure. Afterwards
 * the host keeps asking IsDocumentOpen whether the commands bound to a document are enabled.
 * PluginInit calls the menus first and the toolbar last, with the saved settings loaded in
 * between.
 */
#include "frame/PluginMenus.h"

#include "common/ActivityLog.h"
#include "common/HostOwners.h"
#include "common/LanguageTable.h"
#include "common/PIMain.h"
#include "common/SystemUtils.h"
#include "frame/CommandProcedures.h"
#include "merge/DlgMergeSettings.h"
#include "pageops/AssignPageLabels.h"
#include "win/Gdi.h"
#include "win/WinUser.h"

namespace {

using Procedure = void (*)(void*);

// The title "-" is what makes the host draw a separator; the null procedure only keeps AddItem
// from attaching a callback to it.
struct MenuRow {
  const char* title;  // null: the language text of the split item
  const char* name;
  Procedure procedure;  // null for a separator
  // True greys the item out while no document is open. With false the procedure must cope with a
  // missing document itself, as DeleteBlankPagesProc and DeleteDuplicatePagesProc do with an
  // alert.
  bool documentBound;
};

// The split submenu, as far as its commands are built.
const MenuRow kSplitMenu[] = {
    {nullptr, "CRVT:Folinar", SplitDocumentProc, true},
    {"Separate Pages of Different Size into Different Files...", "CRVT:FolinarSeparatePagesByPageSize",
     SeparatePagesBySizeProc, true},
    {"-", "CRVT:FolinarSepHelpLink2", nullptr, false},
    {"Divide Pages...", "CRVT:FolinarDividePages", DividePagesProc, true},
    {"Extract Bookmarked Pages...", "CRVT:FolinarExtractBookmarkedPages", ExtractBookmarkedPagesProc, true},
    {"Delete Page Ranges...", "CRVT:FolinarDeletePages", DeletePageRangesProc, true},
    {"Delete Pages By Text Search...", "CRVT:FolinarDeletePagesByTextSearch", DeletePagesByTextSearchProc, true},
    {"Extract Pages By Text Search...", "CRVT:FolinarExtractPagesByTextSearch", ExtractPagesByTextSearchProc, true},
    {"-", "CRVT:FolinarSepHelpLink25", nullptr, false},
    {"Find and Delete Duplicate Pages...", "CRVT:FolinarDeleteDuplicatePages", DeleteDuplicatePagesProc, false},
    {"Find and Delete Blank Pages...", "CRVT:FolinarDeleteBlankPages", DeleteBlankPagesProc, false},
    {"-", "CRVT:FolinarSepHelpLink", nullptr, false},
    {"How to split PDF files with Folinar", "CRVT:FolinarHowTo", HowToSplitProc, false},
    {"See online step-by-step tutorials", "CRVT:FolinarOnlineTutorials", TutorialsSplitProc, false},
};

// The merge submenu, as far as its commands are built.
const MenuRow kMergeMenu[] = {
    {"&Merge Documents Into Single Document...", "CRVT:AutoMerge", MergeIntoSingleProc, false},
    {"Merge Documents From Multiple &Folders...", "CRVT:AutoMergeFromFolders", MergeFromFoldersProc, false},
    {"Merge Documents With &Similar Filenames...", "CRVT:AutoMergeSimilar", MergeSimilarProc, false},
    {"Merge Multiple Documents Using Control File...", "CRVT:AutoMergeControl", MergeControlFileProc, false},
    {"Merge Linked Files into Current Document...", "CRVT:AutoMergeLinkedFiles", MergeLinkedFilesProc, true},
    {"Merge All Files in Each Subfolder into Single File...", "CRVT:AutoMergeSubFolder", MergeSubfoldersProc, false},
    {"Insert Pages into Multiple Documents...", "CRVT:AutoMergeInsertIntoMultiple", InsertPagesIntoMultipleDocuments,
     false},
    {"&Update Documents By Inserting and Replacing Pages...", "CRVT:AutoMergeUpdateDocuments", UpdateDocumentsProc,
     false},
    {"-", "CRVT:FolinarSepHelpLink", nullptr, false},
    {"&Assign Page Labels By Text Search...", "CRVT:AutoMergeCreateLabels", OnAssignPageLabelsByTextSearch, true},
    {"-", "CRVT:FolinarSepHelpLink", nullptr, false},
    {"How to merge PDF files with Folinar", "CRVT:FolinarHowToMerge", HowToMergeProc, false},
    {"See online step-by-step tutorials", "CRVT:FolinarOnlineTutorialsMerge", TutorialsMergeProc, false},
};

// The portfolio submenu.
const MenuRow kPortfolioMenu[] = {
    {"&Extract Portfolio(s)...", "CRVT:AutoExtractPackage", ExtractPortfoliosProc, false},
    {"Export Content &Metadata...", "CRVT:AutoExportMetadataPackage", ExportPortfolioMetadataProc, false},
};

// The host's help menu.
const MenuRow kHelpMenu[] = {
    {"Folinar...", "CRVT:FolinarHelp", HelpProc, false},
    {"How to split PDF files with Folinar...", "CRVT:FolinarHowTo", HowToSplitProc, false},
    {"How to merge PDF files with Folinar...", "CRVT:FolinarHowToMerge", HowToMergeProc, false},
};

struct ButtonRow {
  const char* name;
  const char* tooltip;
  const char* label;
  Procedure procedure;
  // Resource ids in the order small, medium, large, as ChooseToolbarBitmap takes them. They are
  // written out because they need not be consecutive: the manual's button has 357, 358 and 360.
  int bitmaps[3];
};

// Buttons appear in table order. The split button must stay the first row, because
// CreatePluginToolbar picks the button that depends on an open document by its position, not by
// its name.
const ButtonRow kButtons[] = {
    {"CRVT:Folinar", "Split Document", "Split Document", SplitDocumentProc, {311, 312, 313}},
    {"CRVT:FolinarMergeSingle",
     "Merge Files Into Single Document",
     "Merge Into Single",
     MergeIntoSingleProc,
     {314, 315, 316}},
    {"CRVT:FolinarMergeFolders",
     "Merge Documents From Multiple Folders",
     "Merge From Folders",
     MergeFromFoldersProc,
     {317, 318, 319}},
    {"CRVT:FolinarMergeSimilar",
     "Merge Documents With Similar Filenames",
     "Merge Similar",
     MergeSimilarProc,
     {320, 321, 322}},
    {"CRVT:FolinarMergeControl",
     "Merge Documents Using Control File",
     "Merge Using Control File",
     MergeControlFileProc,
     {323, 324, 325}},
    {"CRVT:AutoMergeInsertIntoMultiple",
     "Insert Pages into Multiple Documents",
     "Insert Pages into Multiple Documents",
     InsertPagesIntoMultipleDocuments,
     {353, 354, 355}},
    {"CRVT:AutoMergeLinkedFiles", "Merge Linked Files", "Merge Linked Files", MergeLinkedFilesProc, {350, 351, 352}},
    {"CRVT:FolinarRenameFiles", "Auto-Rename PDF Files", "Auto-Rename PDF Files", AutoRenameProc, {326, 327, 328}},
    {"CRVT:FolinarDividePages", "Divide Pages", "Divide Pages", DividePagesProc, {329, 330, 331}},
    {"CRVT:FolinarDeletePageRanges", "Delete Page Ranges", "Delete Page Ranges", DeletePageRangesProc, {332, 333, 334}},
    {"CRVT:FolinarDeletePagesByTextSearch",
     "Delete Pages by Text Search",
     "Delete Pages by Text Search",
     DeletePagesByTextSearchProc,
     {335, 336, 337}},
    {"CRVT:FolinarExtractPagesByTextSearch",
     "Extract Pages by Text Search",
     "Extract Pages by Text Search",
     ExtractPagesByTextSearchProc,
     {338, 339, 340}},
    {"CRVT:FolinarExtractBookmarkedPages",
     "Extract Bookmarked Pages",
     "Extract Bookmarked Pages",
     ExtractBookmarkedPagesProc,
     {341, 342, 343}},
    {"CRVT:FolinarFindAndDeleteDuplicatePages",
     "Find and Delete Duplicate Pages",
     "Delete Duplicate Pages",
     DeleteDuplicatePagesProc,
     {344, 345, 346}},
    {"CRVT:FolinarDeleteBlankPages", "Delete Blank Pages", "Delete Blank Pages", DeleteBlankPagesProc, {347, 348, 349}},
    {"CRVT:FolinarHelpButton", "Open Folinar User Manual", "User Manual", HelpProc, {357, 358, 360}},
};

// Wraps a plug-in function so that the host can call it. The cast drops the signature, so the
// compiler no longer notices a wrong one: an execute procedure must take a void* and return
// nothing, an enabling procedure must take a void* and return ASBool. Each call makes a new
// callback, and none is destroyed here, since the menus and buttons go on using them.
template <typename Proc>
ASCallback Callback(Proc proc) {
  return ASCallbackCreate(gExtensionID, reinterpret_cast<ASCallback>(proc));
}

void AddItem(AVMenu menu, const char* title, const char* name, Procedure procedure, bool documentBound) {
  HostMenuItem item(AVMenuItemNew(title, name, nullptr, false, 0, 0, nullptr, gExtensionID));
  if (procedure) AVMenuItemSetExecuteProc(item.get(), reinterpret_cast<AVExecuteProc>(Callback(procedure)), nullptr);
  if (documentBound)
    AVMenuItemSetComputeEnabledProc(item.get(), reinterpret_cast<AVComputeEnabledProc>(Callback(IsDocumentOpen)),
                                    nullptr);
  // An index past the end appends, so items stand in the order of the calls.
  AVMenuAddMenuItem(menu, item.get(), 9999);
}

// The array is taken by reference so that its length is deduced; a row added to a table needs no
// count changed elsewhere.
template <size_t N>
void AddItems(AVMenu menu, const MenuRow (&rows)[N]) {
  // The narrow title is a temporary that lives until the AddItem call ends, which keeps the
  // pointer from GetString valid for the whole call. Splitting the expression would need a named
  // string to hold it.
  for (const MenuRow& row : rows)
    // The host's menu takes narrow titles.
    AddItem(
        menu,
        (row.title ? CStringA(row.title) : ToNarrow(GetLangString("IDS_SPLIT_DOCUMENT_MENU_ENTRY", u""))).GetString(),
        row.name, row.procedure, row.documentBound);
}

// Two title and name pairs go in, which are easily swapped: the first belongs to the menu itself,
// the second to the item in the parent that opens it. For the split commands the user reads
// "&Split Documents", not "SplitMenu".
template <size_t N>
void AddSubmenu(AVMenu parent, const char* menuTitle, const char* menuName, const char* itemTitle, const char* itemName,
                const MenuRow (&rows)[N]) {
  HostMenu menu(AVMenuNew(menuTitle, menuName, gExtensionID));
  AddItems(menu.get(), rows);
  HostMenuItem opener(AVMenuItemNew(itemTitle, itemName, menu.get(), false, 0, 0, nullptr, gExtensionID));
  AVMenuAddMenuItem(parent, opener.get(), 9999);
}

}  // namespace

// The host calls this whenever it needs the state of a bound item or button, so they follow
// documents being opened and closed without any notice from the plug-in. It should stay quick and
// show no messages.
ASBool IsDocumentOpen(void*) { return AVAppGetActiveDoc() != nullptr; }

void AddPluginMenus() {
  AVMenubar bar = AVAppGetMenubar();
  if (!bar) return;
  // Each host menu is looked up separately, and one that is not found loses only its own items;
  // the others are still filled.
  if (HostMenu extensions{AVMenubarAcquireMenuByName(bar, "Extensions")}) {
    AddSubmenu(extensions.get(), "SplitMenu", "CRVT:SplitDocumentsMenu", "&Split Documents", "CRVT:SplitMenu",
               kSplitMenu);
    AddSubmenu(extensions.get(), "MergeMenu", "CRVT:MergeDocuments", "&Merge Documents", "CRVT:MergeMenu", kMergeMenu);
    AddSubmenu(extensions.get(), "Package", "CRVT:FolinarPackageMenu", "&PDF Portfolio", "CRVT:PackageMenu",
               kPortfolioMenu);
    // The direct items follow the submenus.
    AddItem(extensions.get(), "&Auto-Rename PDF Files...", "CRVT:FolinarAutoRename", AutoRenameProc, false);
    AddItem(extensions.get(), "Convert, Rename and Process Files using Watch Folder ...",
            "CRVT:FolinarAutoRenameWatchFolder", WatchFolderSetupProc, false);
  }
  if (HostMenu help{AVMenubarAcquireMenuByName(bar, "UsingExtensions")}) AddItems(help.get(), kHelpMenu);
  if (HostMenu about{AVMenubarAcquireMenuByName(bar, "AboutExtensions")})
    AddItem(about.get(), "Folinar...", "CRVT:FolinarAbout", AboutProc, false);
}

// Picks the bitmap by host version and by the primary screen's width in pixels. From version 23
// on, a width of 1920 gives the small one, 2560 the medium and 3840 the large; version 22 gets the
// small one even at 3840. The toolbar is built once, so a later change of screen does not alter
// the choice.
HBITMAP ChooseToolbarBitmap(int smallId, int mediumId, int largeId) {
  int width = GetSystemMetrics(SM_CXSCREEN);
  ASUns16 major = 0, minor = 0;
  AVAppGetVersion(&major, &minor);
  int id = major < 23 || width < 2201 ? smallId : width < 3840 ? mediumId : largeId;
  // Zero sizes without LR_DEFAULTSIZE load the bitmap at its own size, unscaled.
  return static_cast<HBITMAP>(
      LoadImageA(GetModuleInstance(), MAKEINTRESOURCE(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

void CreatePluginToolbar() {
  // A host exception raised in this block jumps to HANDLER. Do not put a plain return between the
  // two: it would leave the host's exception frame in place.
  DURING
    AVToolBar toolBar = AVToolBarNew("CRVT:FolinarToolbar", "Folinar");
    AVToolBarPositionRec position{};
    // The host reads the record by its stated size, so this must be set before registering; the
    // braces above zero the fields not assigned here.
    position.size = sizeof position;
    position.inDoc = false;
    position.dockPosition = 0;
    position.floatingWindowName = "Folinar";
    position.stackRank = 1;
    position.offset = 0x7FFFFFFF;
    position.offsetY = 0x7FFFFFFF;
    AVAppRegisterToolBarPosition("CRVT:FolinarToolbar", false, &position);
    bool first = true;
    for (const ButtonRow& row : kButtons) {
      HBITMAP bitmap = ChooseToolbarBitmap(row.bitmaps[0], row.bitmaps[1], row.bitmaps[2]);
      AVToolButton button = AVToolButtonNew(ASAtomFromString(row.name), bitmap, true, false);
      AVToolButtonSetExecuteProc(button, reinterpret_cast<AVExecuteProc>(Callback(row.procedure)), nullptr);
      // Only the split button waits for a document; the others report a
      // missing one themselves.
      if (first)
        AVToolButtonSetComputeEnabledProc(button, reinterpret_cast<AVComputeEnabledProc>(Callback(IsDocumentOpen)),
                                          nullptr);
      first = false;
      AVToolButtonSetHelpText(button, row.tooltip);
      // The label is converted from the host's encoding, and the temporary owner holds the text
      // until the call returns.
      SetToolButtonLabel(button, HostTextOwner(ASTextFromEncoded(row.label, ASGetHostEncoding())).get());
      AVToolBarAddButton(toolBar, button, false, nullptr);
    }
    HANDLER
    CStringW text;
    // The failure is logged and goes no further, so PluginInit still succeeds and the menus remain
    // usable. Buttons added before the exception are not removed.
    GetHostExceptionText(text);
    LogValue(u"The toolbar could not be completed", text, 0);
  END_HANDLER
}
