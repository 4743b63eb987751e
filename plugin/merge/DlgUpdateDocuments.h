// The update documents dialog: the PDF files taking part in a document
// update, each under a short document ID, and the update instructions that
// name them by these IDs, with ".upd" files to keep the instructions. The
// job it holds is run by the caller after OK.
#pragma once

#include "DialogIds.h"
#include "controls/GridCtrl.h"
#include "controls/HyperLink.h"
#include "controls/IconButton.h"
#include "merge/DocumentUpdateRecord.h"
#include "merge/MyCug.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"

class CDlgUpdateDocuments : public CDialog {
 public:
  enum { IDD = IDD_UPDATE_DOCUMENTS };
  explicit CDlgUpdateDocuments(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // With an ID: refused when the ID is listed. Without: the file's name
  // (without folder and extension), refused when the path is listed; a
  // name another file already has gets a number, "Report (2)".
  bool AddFile(const CStringW& id, const CStringW& path);
  void AddFileRow(const CStringW& id, const CStringW& path);
  void FillFileGrid();
  // The instruction grid takes narrow text: the row's texts are converted
  // where they are put in its cells, and back where they are read.
  void AddInstructionRow(const CStringW& operation, const CStringW& destId, const CStringW& destPage,
                         const CStringW& sourceId, const CStringW& sourcePage, const CStringW& pageCount);
  void FillDocumentChoices(long row);
  void RefreshDocumentChoices();
  void ShowInstruction(const CDocumentUpdateInstruction& instruction);
  bool ReadInstructionRow(long row, CDocumentUpdateInstruction& instruction);
  void GridToJob();
  void ShowJob();
  void UpdateButtons();

  CFont m_boldFont;
  CDocumentUpdateJob m_job;
  CButton m_filesGroup;
  CButton m_instructionsGroup;
  CGridCtrl m_fileGrid;
  CButton m_deleteFile;
  CButton m_deleteAllFiles;
  CIconButton m_addInstruction;
  MyCug m_instructionGrid;
  CIconButton m_addFiles;
  CButton m_deleteInstruction;
  CButton m_deleteAllInstructions;
  CHyperLink m_howLink;
  CHyperLink m_whatLink;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnAddFiles();
  afx_msg void OnDeleteFile();
  afx_msg void OnDeleteAllFiles();
  afx_msg void OnAddInstruction();
  afx_msg void OnDeleteInstruction();
  afx_msg void OnDeleteAllInstructions();
  afx_msg void OnSaveSettings();
  afx_msg void OnLoadSettings();
  DECLARE_MESSAGE_MAP()
};
