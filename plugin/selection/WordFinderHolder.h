// A host word finder for one document, in the host's latest algorithm and
// position-sorted order, destroyed with the holder.
#pragma once

#include "HostAPI.h"
#include "common/HostOwners.h"

class CWordFinderHolder {
 public:
  explicit CWordFinderHolder(PDDoc doc) {
    if (!doc) return;
    DURING
      m_finder.reset(PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, WXE_XY_SORT, nullptr));
      HANDLER
      m_finder.reset();
    END_HANDLER
  }
  CWordFinderHolder(const CWordFinderHolder&) = delete;
  CWordFinderHolder& operator=(const CWordFinderHolder&) = delete;
  PDWordFinder get() const { return m_finder.get(); }

 private:
  HostWordFinder m_finder;
};
