// The auto-rename dialog, where the user composes the new names of renamed
// PDF files: a tree of name components and renaming rules (a rule's
// components lie below it), the processing options, the move into another
// folder, and ".docren" settings files. The dialog is also the settings
// record: every user builds one, loads it from a cabinet and either shows
// it or uses it as it is.
#pragma once

#include <memory>
#include <vector>

#include "DialogIds.h"
#include "controls/HyperLink.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"
#include "pageops/AutoRenameSettings.h"

class CDlgAutoRename : public CDialog, public CAutoRenameSettings {
 public:
  enum { IDD = IDD_AUTO_RENAME };
  explicit CDlgAutoRename(CWnd* parent = nullptr);
  ~CDlgAutoRename() override;
  CDlgAutoRename(const CDlgAutoRename&) = delete;
  CDlgAutoRename& operator=(const CDlgAutoRename&) = delete;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Takes the controls' states and the component tree into the settings
  // while the dialog is open (a holder that was never shown keeps its
  // components), then writes every key.
  bool SaveToCab(ASCab cab);
  // Rebuilds NameParts from the tree.
  void CollectTree();
  // The editor of the component's kind; false when it was cancelled.
  bool EditComponent(CFileNamePart& part);

  // Made and filled by OK.
  ASCab SettingsCab = nullptr;

  CTreeCtrl m_tree;
  CHyperLink m_learnLink;
  CHyperLink m_tutorialsLink;
  CHyperLink m_emailLink;
  CFont m_boldFont;

  afx_msg void OnAdd();
  afx_msg void OnAddRule();
  afx_msg void OnEdit();
  afx_msg void OnDuplicate();
  afx_msg void OnRemove();
  afx_msg void OnRemoveAll();
  afx_msg void OnMoveUp();
  afx_msg void OnMoveDown();
  afx_msg void OnOptions();
  afx_msg void OnMoveOnSuccessClicked();
  afx_msg void OnSelectOutputFolder();
  afx_msg void OnSaveSettings();
  afx_msg void OnLoadSettings();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
  afx_msg void OnTreeSelChanged(NMHDR* header, LRESULT* result);
  afx_msg void OnDestroy();
  BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
  void FillTree();
  // The components below the parent item (the top level for none), with
  // the children of each below its item.
  void InsertComponents(const CFileNamePartArray& parts, HTREEITEM parent);
  void ClearTree();
  void UpdateButtons();
  HTREEITEM InsertComponent(const CFileNamePart& part, HTREEITEM parent, HTREEITEM after);
  CFileNamePart* ComponentOf(HTREEITEM item) const;
  // Lets go of the item's component; of those of the items from first on,
  // with their children's.
  void ForgetComponent(HTREEITEM item);
  void FreeComponents(HTREEITEM first);
  void MoveSelected(bool down);
  DECLARE_MESSAGE_MAP()

 private:
  int m_moveOnSuccess = 0;
  // The components the tree's items show; an item's data points at its own.
  std::vector<std::unique_ptr<CFileNamePart>> m_components;
};

class CDlgAutoRenameOptions : public CDialogEx {
 public:
  enum { IDD = IDD_AUTO_RENAME_OPTIONS };
  explicit CDlgAutoRenameOptions(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSpecifyRules();
  afx_msg void OnHelp();
  afx_msg void OnBoxClicked();

  int TextCase = 0;
  CFileRenameRuleArray RenameRules;
  int OverwriteExisting = 0;
  int MaxFilename = 120;
  int UseReplaceRules = 0;
  int ExecuteScript = 0;
  CStringW Script;
  CComboBox m_case;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
};
