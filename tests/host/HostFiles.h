// Documents of the host tests opened from and saved to files.
#pragma once
#include <string>

#include "core/FileSys.h"
#include "core/HostImpl.h"

namespace hostfiles {

inline PDDoc OpenPdf(const std::string& path) {
  ASPathName p = host::MakePath(path);
  PDDoc d = hostimpl::PDDocOpen(p, nullptr, nullptr, true);
  hostimpl::ASFileSysReleasePath(nullptr, p);
  return d;
}

// A full copy of the document as it stands; the document keeps its file.
inline void SaveCopy(PDDoc doc, const std::string& path) {
  ASPathName p = host::MakePath(path);
  hostimpl::PDDocSave(doc, PDSaveFull | PDSaveCopy, p, nullptr, nullptr, nullptr);
  hostimpl::ASFileSysReleasePath(nullptr, p);
}

}  // namespace hostfiles
