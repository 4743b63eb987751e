// Whether a split applies to the open document or to files picked next.
#pragma once

#include "mfc/Dialog.h"

class CDlgSelectInputType : public CDialogEx {
 public:
  enum { IDD = 365 };
  explicit CDlgSelectInputType(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Starts on the open document: the split command does not set it first.
  bool m_useCurrentDocument = true;
};
