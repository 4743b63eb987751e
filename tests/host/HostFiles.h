// Documents of the host tests opened from and saved to files.
#pragma once
#include <string>

#include "core/FileSys.h"
#include "core/HostImpl.h"

namespace hostfiles {

inline PDDoc OpenPdf(const std::string& path) {
  ASPathName p = host::MakePath(path);
  PDDoc d = nullptr;
  try {
    d = hostimpl::PDDocOpen(p, nullptr, nullptr, true);
  } catch (...) {
    // A file the open refuses: the path is given back all the same.
    hostimpl::ASFileSysReleasePath(nullptr, p);
    throw;
  }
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
