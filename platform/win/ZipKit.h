// The zip kit: opens an archive and unpacks its regular entries inside one
// folder, over libzip. Archives are untrusted: an entry never lands outside
// the folder, no link or device is made, and the caller bounds what is
// written through its hooks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct zip;

class CkZip {
 public:
  // An entry that was not unpacked: its name (UTF-8, as read) and why.
  struct Refusal {
    enum Kind {
      Refused,      // its name, type or encryption keep it out
      Overlapping,  // its data lies inside an earlier entry's
      NotWritten,   // its file could not be made or written
      TooMany       // beyond the entries an archive may hold (Name counts them)
    };
    std::string Name;
    std::string Reason;
    Kind What = Refused;
  };

  CkZip() = default;
  ~CkZip();
  CkZip(const CkZip&) = delete;
  CkZip& operator=(const CkZip&) = delete;

  // Path arguments are UTF-8 either way on Linux; kept for callers.
  void put_Utf8(bool on) { m_utf8 = on; }
  bool OpenZip(const char* path);
  // Unpacks every entry it may into the folder (created when missing);
  // the number of files written, or -1 when the archive could not be read
  // or the folder not opened. Refused entries are listed, not counted as
  // failures.
  int Unzip(const char* folder);
  const char* lastErrorText() const { return m_error.c_str(); }
  const std::vector<Refusal>& Refusals() const { return m_refusals; }
  // An entry unpacked under another name than its own: its name (UTF-8,
  // as read), the path it was written to (below the folder) and why.
  struct Renaming {
    std::string Name;
    std::string Path;
    std::string Reason;
  };
  const std::vector<Renaming>& Renamings() const { return m_renamings; }

  // Entries an archive may hold; those beyond are refused.
  int MaxEntries = 10000;
  // Before a file is made (path below the folder): false skips it.
  std::function<bool(const std::string& path)> OnStartFile;
  // A file unpacked whole: its path (below the folder given to Unzip) and
  // the digest and count of the bytes written, taken as they were written
  // so that nobody reads the file again to learn them.
  struct Written {
    std::string Path;
    uint64_t Bytes = 0;
    unsigned char Md5[16] = {};
  };
  const std::vector<Written>& WrittenFiles() const { return m_written; }

  // Before a block is written: false stops the file, which is removed.
  // stored is what the entry occupies in the archive, never more than the
  // archive's own size.
  std::function<bool(const std::string& path, uint64_t soFar, uint64_t block, uint64_t stored)> OnBytes;

  // Archives up to this many bytes are read into memory once when opened
  // and unpacked from there; larger ones are read through the file. An
  // archive of thousands of small entries is small and gains most from
  // being read once; one of larger entries gains little (their data is
  // read in large blocks either way) and would hold all of itself in the
  // process's memory while it is unpacked.
  uint64_t MemoryBytes = 8ull * 1024 * 1024;

  // For each entry of the archive's central directory, in its order: true
  // when the entry's local header and data overlap those of an entry
  // before it (by offset), as in archives that name one compressed stream
  // from many entries. Empty when the directory cannot be read here (the
  // other limits still hold).
  static std::vector<bool> FindOverlappingEntries(int fd, size_t maxEntries);

  // The entry name as a relative path below the folder ("\\" read as "/",
  // "." parts dropped), or empty with the reason when it must not be
  // unpacked: absolute, a drive letter, a ".." part, a control character,
  // a part that ends in a blank or a dot. A part longer than a file name
  // may be is cut to one (kNameBytes, its extension kept; shortened set).
  static std::string SafeEntryPath(const std::string& name, std::string& reason, bool* shortened = nullptr);

  // The bytes a file name may hold on the file systems unpacked to.
  static constexpr size_t kNameBytes = 255;

 private:
  void Close();
  bool UnzipEntry(int dirFd, int64_t index, const std::string& folder, int& written);
  // The folder of an entry below the base (made when missing, never
  // through a link), kept open for the entries after it; -1 when it
  // cannot be made. A folder whose name a file (or a link) of that name
  // takes gets the next free "_N" name, as files do: `parts` then name
  // the folders used.
  int EntryFolder(int dirFd, std::vector<std::string>& parts);
  void CloseFolders();

  zip* m_zip = nullptr;
  uint64_t m_archiveBytes = 0;
  // The archive's bytes when it was read into memory (MemoryBytes): read
  // through the file, every entry cost the library three seeks and reads
  // of its header. Held while the archive is open.
  std::unique_ptr<unsigned char[]> m_archive;
  bool m_utf8 = false;
  std::vector<bool> m_overlapping;
  std::string m_error;
  std::vector<Refusal> m_refusals;
  std::vector<Renaming> m_renamings;
  std::vector<Written> m_written;
  std::vector<char> m_buffer;  // one block, made once for all entries
  // Files made in the target folder get an output's mode as they are made
  // (the umask takes none of its bits, no default ACL there): no entry's
  // mode needs setting again.
  bool m_madeWithOutputMode = false;
  // Open folders by their path below the base: archives list a folder's
  // entries together or in turns, and each would otherwise walk and open
  // its folders anew.
  std::unordered_map<std::string, int> m_folders;
  // Their paths, in the order they were opened, and how many may be.
  std::deque<std::string> m_folderOrder;
  size_t m_folderRoom = 128;
  // The folders that took another name, by the path asked for below the
  // base: what their entries' paths become.
  std::unordered_map<std::string, std::vector<std::string>> m_folderNames;
  // The last "_N" given to a name taken, by the entry's path.
  std::unordered_map<std::string, int> m_lastSuffix;
};
