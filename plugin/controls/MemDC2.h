// CMemDC2: paints into an off-screen bitmap the size of the target's clip
// box and copies it to the target in one transfer when destroyed. Over a
// printing context it draws straight into the target.
#pragma once

#include "mfc/GdiObjects.h"

class CMemDC2 : public CDC {
 public:
  explicit CMemDC2(CDC* dc);
  ~CMemDC2() override;
  CMemDC2* operator->() { return this; }
  operator CMemDC2*() { return this; }

 private:
  CBitmap m_bitmap;
  CBitmap* m_oldBitmap = nullptr;
  CDC* m_pDC;
  CRect m_rect;
  BOOL m_bMemDC;
};
