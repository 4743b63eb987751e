// The small dialogs that edit the naming records: choosing the kind of a new
// name part (for a split and for renaming), custom text with document
// property tags, number settings, and the naming options of extracted
// pages. Owners copy their values into the public fields, run the dialog and
// copy the fields back after OK.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"

// One choice of a kind dialog: its radio button and the name part kind it
// stands for.
struct NamePartKindChoice {
  int control;
  int kind;
};

// Shared by the split and renaming kind dialogs, which differ only in the
// template and the choices offered.
class CDlgSelectNamePartKind : public CDialog {
 public:
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_kind = 0;
  CFont m_boldFont;

 protected:
  CDlgSelectNamePartKind(UINT templateId, const NamePartKindChoice* choices, int count, CWnd* parent);
  DECLARE_MESSAGE_MAP()

 private:
  const NamePartKindChoice* m_choices;
  int m_count;
};

class CDlgSelectWhatToAddToFilename : public CDlgSelectNamePartKind {
 public:
  enum { IDD = IDD_SELECT_NAME_PART };
  explicit CDlgSelectWhatToAddToFilename(CWnd* parent = nullptr);
};

class CDlgSelectWhatToAddToFilenameRename : public CDlgSelectNamePartKind {
 public:
  enum { IDD = IDD_SELECT_NAME_PART_RENAME };
  explicit CDlgSelectWhatToAddToFilenameRename(CWnd* parent = nullptr);
};

class CDlgEnterCustomText : public CDialog {
 public:
  enum { IDD = IDD_ENTER_CUSTOM_TEXT };
  explicit CDlgEnterCustomText(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnAddKeyword();

  CStringW m_text;
  CComboBox m_tags;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
};

class CDlgFileNumberingSettings : public CDialog {
 public:
  enum { IDD = IDD_FILE_NUMBERING };
  explicit CDlgFileNumberingSettings(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPadClicked();

  int m_start = 1;
  int m_increment = 1;
  int m_digits = 0;
  int m_pad = 0;
  int m_space = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
};

class CDlgFileNamingOptions : public CDialog {
 public:
  enum { IDD = IDD_FILE_NAMING_OPTIONS };
  explicit CDlgFileNamingOptions(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnBrowse();

  CStringW m_prefix;
  CStringW m_suffix;
  CStringW m_outputFolder;
  int m_overwrite = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
};
