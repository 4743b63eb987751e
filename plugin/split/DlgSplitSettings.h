// The split settings dialog: the split method and its separator options,
// the manual output documents (a tree of documents and their page ranges),
// the output folder, base name, prefix and name components, security,
// output options, scripts and document-specific rules. It holds its own
// copy of a split command's settings, fills itself from a cabinet or from
// the registry profile section "SplitSettings", and on OK writes that
// section and rebuilds the process-wide manual output documents.
#pragma once

#include "DialogIds.h"
#include "HostAPI.h"
#include "common/AcrobatDialog.h"
#include "controls/HyperLink.h"
#include "document/PageRanges.h"
#include "document/SecuritySettings.h"
#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/GdiObjects.h"
#include "split/FileNaming.h"
#include "split/OutputDocumentInfo.h"
#include "split/SplitOutputSettings.h"

class CAcrobatDoc;
class CSplitCommand;
class CDlgOutputOptions;

// The web page of the splitting tutorials on the maker's site, behind the
// dialog's tutorials link and the menu item of the same name.
extern const char kSplitTutorialsAddress[];

class CDlgSplitSettings : public CAcrobatDialog {
 public:
  enum { IDD = IDD_SPLIT_SETTINGS };
  // Images of the output-document tree.
  enum { ImageDocument = 0, ImageRange = 1, ImageRangeOutside = 2 };

  explicit CDlgSplitSettings(CWnd* parent = nullptr);
  ~CDlgSplitSettings() override;

  // Settings in the split command's cabinet layout; false (nothing changed)
  // without a cabinet or when it is not a split command.
  bool LoadFromCab(ASConstCab cab);
  bool SaveToCab(ASCab cab);
  // A split command with the manual output documents and the dialog's
  // values.
  void FillCommand(CSplitCommand& command);
  // The dialog's values into a split command's settings, and back.
  bool StoreSettings(CSplitOutputSettings& output, CSecuritySettings& security, CFileNamingSettings& naming,
                     int& splitMode);
  void ApplySettings(const CSplitOutputSettings& output, const CSecuritySettings& security,
                     const CFileNamingSettings& naming, int splitMode);
  void LoadFromProfile();
  void SaveToProfile();
  bool ValidateSettings();
  void InitializeControls();
  void UpdateControls();

  // The output-document tree.
  HTREEITEM AddOutputDocumentItem(bool forceAutomaticName, COutputDocumentInfo& info);
  HTREEITEM AddPageRangeItem(HTREEITEM document, const CRangeOfPages& range);
  HTREEITEM AddGroupAsDocument(const CGroupOfPageRanges& group);
  bool GroupFromDocumentItem(HTREEITEM item, CGroupOfPageRanges& group);
  void BuildOutputDocuments();
  void RestoreOutputDocuments();
  bool PageRangesWithinDocument();
  void ClearOutputDocumentMaps();
  bool RangeWithinDocument(const CRangeOfPages& range) const;

  // The tree's commands.
  void OnAddOutputDocument();
  void OnAddPageRange();
  void OnPagesByTextSearch();
  void OnPagesByContent();
  void OnRangeFromBookmark();
  void OnAddPageRanges();
  void OnEditSelectedItem();
  void OnRemoveSelectedItem();
  void OnRemoveAllDocuments();
  void RemoveSelectedDocument();
  void RemoveSelectedPageRange();
  void EditPageRangeItem(HTREEITEM item);
  void ShowDocumentProperties(HTREEITEM item);
  void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
  void OnTreeKeyDown(NMHDR* header, LRESULT* result);
  void OnTreeRightClick(NMHDR* header, LRESULT* result);
  // The selected document item: the selected item, or its parent when a
  // page range is selected; none without a selection.
  HTREEITEM SelectedDocumentItem() const;

  // The name components' commands.
  void OnAddNameComponent();
  void OnNameComponentDoubleClick();
  void OnDeleteNameComponent();
  void OnClearNameComponents();
  void OnNameComponentUp();
  void OnNameComponentDown();
  // Edits a component by its kind; false on Cancel or for a kind this list
  // does not hold.
  bool EditNameComponent(CFileNamePart& part);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();

  // Handlers.
  void OnControlsChanged();
  void OnTreeSelectionChanged(NMHDR* header, LRESULT* result);
  void OnBookmarkMode();
  void OnBrowseOutputFolder();
  void OnBaseNameChanged();
  void OnPrefixChanged();
  void OnSeparatorOptions();
  void OnSecuritySettings();
  void OnOutputOptions();
  void OnPostProcessing();
  void OnHelp();
  void OnToolbarHelp();
  void OnImportFromTextFile();
  void OnSaveProfile();
  void OnLoadProfile();
  void OnClearSettings();
  void EditPreprocessingScript();
  void EditDocumentSpecificRules();

  CAcrobatDoc* Document = nullptr;
  int DocumentPageCount = 0;
  bool DocumentHasBookmarks = true;
  int DocumentCounter = 1;
  bool SettingsFromCabinet = false;

  // The values of the dialog. Only the fields the dialog edits are used;
  // the others of these records are not carried.
  CSplitOutputSettings m_output;
  CFileNamingSettings m_naming;
  CSecuritySettings m_security;
  int m_splitMode = 0;
  bool m_secureOutput = false;

  CTreeCtrl m_tree;
  CMap<HTREEITEM, HTREEITEM, COutputDocumentInfo, const COutputDocumentInfo&> m_documentItems;
  CMap<HTREEITEM, HTREEITEM, CRangeOfPages, const CRangeOfPages&> m_rangeItems;
  CImageList m_treeImages;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  // Controls to values (read) or values to controls.
  bool TransferControls(bool read);
  void CheckSplitModeRadio();
  int SplitModeFromRadios() const;
  void FillNameComponentList();
  // The output options between the dialog's values and the options dialog.
  void TransferOutputOptions(CDlgOutputOptions& options, bool toDialog);
  void DeleteAllTreeItems();
  int SelectedSeparatorType() const;
  bool IsChecked(int id) const;
  void EnableControl(int id, bool enable);
  BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
  // A Yes/No question of the dialog with a language-table text.
  bool ConfirmTreeChange(const char* key);
  void MoveNameComponent(int step);
  // Refills the list, selects a line (none for -1) and updates the controls.
  void SelectNameComponent(int index);
  void UpdateNameComponentControls();
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_prefixCombo;
  CComboBox m_separatorCombo;
  CListBox m_nameComponents;
  CHyperLink m_tutorialsLink;
  CHyperLink m_scriptLink;
  CHyperLink m_rulesLink;
  CFont m_boldFont;
  // Edit texts exchanged with the controls.
  UINT m_equalPages = 1;
  int m_startLevel = 1;
  int m_endLevel = 1;
  CStringW m_baseName;
  CStringW m_outputFolder;
  int m_useInputFolder = 0;
  int m_secureCheck = 0;
  int m_applyScript = 0;
  int m_useRules = 0;
  bool m_initialized = false;
};

// The subtitle of a range taken from a bookmark: "From Bookmark \"", the
// title (cut to 35 characters of the whole with "..." appended), "\", ".
CStringW BookmarkRangeSubtitle(const CStringW& title);

// The name an output document of the tree is shown under when it has none
// of its own: the language table's "IDS_DOCUMENT_D" with the number.
CStringW AutomaticDocumentName(int number);

// The output folder used when none is set: the user's documents folder,
// made when missing, with a closing separator.
CStringW DefaultSplitOutputFolder();
