// Shared pieces of the fuzz targets that drive the plug-in: the plug-in
// loaded into the in-process host once, and a scratch folder of the
// process where an input is written as a file and outputs go.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "../plugin/PluginTestSupport.h"
#include "ScratchCleanup.h"

namespace fuzz {

// /tmp/folinar-fuzz-NAME-PID/, created on first use and removed when the
// process ends, however it ends. The process id is padded to one width:
// the length of a path is seen by the code under test, and a fixed run must
// take the same paths whatever the process id. The plug-in's settings and
// logs are kept there too, never in the user's own folders.
inline const std::string& Scratch(const char* name) {
  static const std::string folder = [name] {
    char path[128];
    std::snprintf(path, sizeof path, "/tmp/folinar-fuzz-%s-%010d/", name, static_cast<int>(getpid()));
    std::filesystem::remove_all(path);
    RemoveWhenProcessEnds(path);
    std::filesystem::create_directories(std::string(path) + "home");
    std::filesystem::create_directories(std::string(path) + "in");
    setenv("XDG_CONFIG_HOME", (std::string(path) + "home/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (std::string(path) + "home/cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (std::string(path) + "home/Documents").c_str(), 1);
    return std::string(path);
  }();
  return folder;
}

// Loads the plug-in once (after the scratch folder set its environment).
inline void LoadPlugin(const char* name) {
  static const bool loaded = [name] {
    Scratch(name);
    if (!LoadPluginInProcess()) std::abort();  // no plug-in, nothing to fuzz
    return true;
  }();
  (void)loaded;
}

// Makes the scratch folder's "in" folder the working folder, holding a few
// small PDFs (a.pdf, b.pdf, c.pdf) that the names of a list or control file
// may find there.
inline void WorkInInputs(const char* target) {
  static const bool done = [target] {
    std::string in = Scratch(target) + "in/";
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
      FILE* f = std::fopen((in + name).c_str(), "wb");
      if (!f) std::abort();
      std::fputs(
          "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
          "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
          "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
          "trailer<</Root 1 0 R>>\n%%EOF\n",
          f);
      std::fclose(f);
    }
    return chdir(in.c_str()) == 0;
  }();
  if (!done) std::abort();
}

// Writes the input into the scratch folder under the name; its path.
inline std::string WriteInput(const char* target, const char* file, const uint8_t* data, size_t size) {
  std::string path = Scratch(target) + file;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

// An empty folder of that name in the scratch folder (what an earlier input
// left there removed); its path, ending with "/".
inline std::string EmptyFolder(const char* target, const char* folder) {
  std::string path = Scratch(target) + folder;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  std::filesystem::create_directories(path);
  return path + "/";
}

// Whether every file in the scratch folder lies below one of the folders
// (relative paths ending in "/"; the settings folder is always allowed).
// A target puts its output folder a few levels down and checks this after
// each input: a name taken from the input that climbs out of its folder
// lands where this sees it.
inline bool OnlyBelow(const char* target, std::initializer_list<const char*> folders) {
  const std::string root = Scratch(target);
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) continue;
    std::string relative = it->path().string().substr(root.size());
    bool ok = relative.rfind("home/", 0) == 0;
    for (const char* folder : folders) ok = ok || relative.rfind(folder, 0) == 0;
    if (!ok) {
      std::fprintf(stderr, "fuzz: a file was written outside the output folder: %s\n", relative.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace fuzz
