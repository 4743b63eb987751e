// Whether a split applies to the open document or to files picked next.
#pragma once

#include "DialogIds.h"
#include "mfc/Dialog.h"

class CDlgSelectInputType : public CDialogEx {
 public:
  enum { IDD = IDD_SELECT_INPUT_TYPE };
  explicit CDlgSelectInputType(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Starts on the open document: the split command does not set it first.
  bool m_useCurrentDocument = true;
};
