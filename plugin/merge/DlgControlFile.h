// Choosing, previewing, creating and editing a merge control file before it
// is run: the chooser with its preview, and the editor with the
// syntax-colouring script window, which keeps its size and place between
// uses in the registry profile.
#pragma once

#include <string>

#include "DialogIds.h"
#include "base/CString.h"
#include "controls/HyperLink.h"
#include "controls/UltraPadWnd.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"

// The text a new control file starts from.
extern const char16_t kNewControlFileTemplate[];

class CDlgEditControlFile : public CDialogEx {
 public:
  enum { IDD = IDD_EDIT_CONTROL_FILE };
  // The editor is made at run time in the place of the template's placeholder.
  static constexpr int kEditorId = IDC_ECF_EDITOR;
  explicit CDlgEditControlFile(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnHelp();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();

  CStringW m_caption;  // the window title when not empty
  CStringW m_text;     // the contents the editor opens with
  CStringW m_path;     // where the text was saved (after OK)
  CUltraPadWnd m_editor;

 protected:
  void LayOut();
  DECLARE_MESSAGE_MAP()
};

// Writes the text (the file's bytes, as the editor holds them) with CR LF
// line ends to a new file beside the target and renames it into place, so a
// failed write leaves an existing file as it was. False when the file could
// not be written.
bool SaveControlFileText(const CStringW& path, const std::string& text);

class CDlgMergeFromControlFile : public CDialog {
 public:
  enum { IDD = IDD_MERGE_CONTROL_FILE };
  explicit CDlgMergeFromControlFile(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnSelectControlFile();
  void OnNewControlFile();
  void OnEditControlFile();
  void LoadControlFile();

  CStringW m_controlFilePath;  // the result
  CStringW m_controlFileText;

 protected:
  void Refresh();
  // Runs the editor; after OK its path becomes the control file's.
  void RunEditor(CDlgEditControlFile& editor);
  DECLARE_MESSAGE_MAP()

 private:
  CHyperLink m_link;
  CFont m_boldFont;
};
