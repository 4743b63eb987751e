// Two pages of the active document side by side with their text
// similarity as the duplicate search measures it; the settings dialog takes
// the last similarity as its new minimum.
#pragma once

#include <memory>

#include "DialogIds.h"
#include "controls/PageViewControl.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"
#include "pageops/PageFingerprint.h"

class CDlgCompareTwoPages : public CDialogEx {
 public:
  enum { IDD = IDD_COMPARE_TWO_PAGES };

  explicit CDlgCompareTwoPages(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  const CDuplicatePagesSettings* m_settings = nullptr;
  int m_firstPage = 1;   // 1-based
  int m_secondPage = 2;  // 1-based
  int m_autoCalculate = 1;
  double m_lastSimilarity = 0;

  // The fingerprint of a page (0-based), or nothing when it cannot be read.
  std::unique_ptr<CPageFingerprint> GetFingerprint(int page);
  void CalculateSimilarity();

  void OnFirstPageChanged();
  void OnSecondPageChanged();
  void OnAutoCalculate();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void PageChanged(int side);
  DECLARE_MESSAGE_MAP()

 private:
  int m_pageCount = 0;
  PDDoc m_document = nullptr;
  bool m_ready = false;
  CPageViewControl m_views[2];
  CSpinButtonCtrl m_spins[2];
  std::unique_ptr<CPageFingerprint> m_fingerprints[2];
  std::shared_ptr<CWordDictionary> m_dictionary;
  CFont m_similarityFont;
};
