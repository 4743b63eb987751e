// Documents: open (with repair), create, count pages, save, close.
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/FileSys.h"
#include "core/HostLog.h"
#include "pd/DeletedPages.h"
#include "pd/Engine.h"
#include "pd/FileStream.h"
#include "pd/LostPages.h"
#include "pd/OpenAhead.h"
#include "pd/PageMap.h"
#include "pd/RawFile.h"
#include "pd/Trees.h"
#include "win/System.h"
#include "win/Unicode.h"

#include "win/FsPath.h"

namespace {

PDDoc CheckDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc;
}

// A file with no "%PDF-" in its first kilobyte is not a PDF, whatever the
// engine's repair might make of it.
bool IsPdfHeaderAnywhere(const std::string& head) {
  const size_t n = std::min(head.size(), size_t(1024));
  for (size_t i = 0; i + 5 <= n; ++i)
    if (std::memcmp(head.data() + i, "%PDF-", 5) == 0) return true;
  return false;
}

// The start of the file open at file.fd, as much as the engine's first
// block holds, read once for every look the open takes (the header, the
// cross-reference at the end of a small file, the engine's first block).
// The size fstat gave when the file was opened ends it: the bytes are one
// picture of the file as it was opened, and no more memory is cleared for
// them than it holds. A read that fails leaves what came before it, and
// the looks after it read the file themselves.
void ReadHead(host::OpenedFileBytes& file, off_t fileBytes) {
  const size_t want = fileBytes >= 0 && static_cast<size_t>(fileBytes) < host::kFileStreamBlockSize
                          ? static_cast<size_t>(fileBytes)
                          : host::kFileStreamBlockSize;
  file.head.resize(want);
  size_t got = 0;
  bool ended = false;
  while (got < want) {
    ssize_t n = ::pread(file.fd, &file.head[got], want - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    got += static_cast<size_t>(n);
  }
  file.head.resize(got);
  file.whole = ended || (fileBytes >= 0 && got == static_cast<size_t>(fileBytes));
}

// The error of an input that could not be opened for reading, told as
// looking at it first tells it: missing, a folder, not a regular file, not
// readable; one that could be looked at but not opened is no PDF.
ASErrorCode WhyNotOpened(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == EACCES ? fileErrPermission : fileErrNotFound;
  if (S_ISDIR(st.st_mode)) return fileErrIsFolder;
  if (!S_ISREG(st.st_mode)) return fileErrNotRegular;
  if (::access(path.c_str(), R_OK) != 0) return fileErrPermission;
  return pdErrNotPDF;
}

// The descriptor of an input being opened, closed on every way out unless
// the engine's stream took it.
struct InputDescriptor {
  host::OpenedFileBytes file;
  ~InputDescriptor() {
    if (file.fd >= 0) ::close(file.fd);
  }
};

// The descriptor of the file opened, now the caller's; -1 when none.
int TakeDescriptor(host::OpenedFileBytes* opened) {
  if (!opened) return -1;
  const int fd = opened->fd;
  opened->fd = -1;
  return fd;
}

// Each engine call runs in a function of its own, whose results go out
// through pointers: nothing the engine's error jump could clobber is read
// after it. The file is read through the mask; stoppedAt is where the
// engine's reading of it stood at the end, which for a failed repair is in
// the object it could not read.
//
// With `opened` (its descriptor not -1), the file is read through that
// descriptor, which the engine's stream takes (set to -1 here), and its
// start from the bytes read already; else it is opened by its path.
ASErrorCode OpenWithEngine(fz_context* ctx, const char* path, host::OpenedFileBytes* opened, const host::FileMask* mask,
                           pdf_document** out, int* needsPassword, int* repaired, int64_t* stoppedAt) {
  pdf_document* doc = nullptr;
  fz_stream* file = nullptr;
  fz_var(doc);
  fz_var(file);
  int fd = TakeDescriptor(opened);
  fz_var(fd);
  fz_try(ctx) {
    if (fd >= 0)
      file = host::OpenCachedFileStreamOn(ctx, fd, reinterpret_cast<const unsigned char*>(opened->head.data()),
                                          opened->head.size(), opened->whole, host::kFileStreamBlockSize,
                                          host::kFileStreamBlocks, mask);
    else file = host::OpenCachedFileStream(ctx, path, host::kFileStreamBlockSize, host::kFileStreamBlocks, mask);
    doc = pdf_open_document_with_stream(ctx, file);
    *needsPassword = pdf_needs_password(ctx, doc);
    // Counting the pages walks the page tree: a tree too damaged to use
    // shows up here rather than in the first operation on the document.
    if (!*needsPassword) (void)pdf_count_pages(ctx, doc);
    *repaired = pdf_was_repaired(ctx, doc);
    *out = doc;
  }
  fz_always(ctx) {
    if (file) *stoppedAt = fz_tell(ctx, file);
    fz_drop_stream(ctx, file);
  }
  fz_catch(ctx) {
    pdf_drop_document(ctx, doc);
    return host::EngineErrorCode(ctx, pdErrBadFile);
  }
  return 0;
}

// The cross-reference table built again from the objects the file holds.
ASErrorCode RepairWithEngine(fz_context* ctx, pdf_document* doc) {
  fz_try(ctx) {
    pdf_repair_xref(ctx, doc);
    (void)pdf_count_pages(ctx, doc);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// Whether the table the engine built claims more objects than the file
// can hold (pd/RawFile.h): the claims the host could not read before the
// open (a table the engine found elsewhere than the file's end says).
bool ClaimsMoreObjectsThanTheFileHolds(fz_context* ctx, pdf_document* doc, off_t fileBytes) {
  return host::ClaimsMoreObjectsThanBytes(pdf_xref_len(ctx, doc), fileBytes);
}

// How many broken objects an open steps over before it gives up on the
// file: each costs a repair of the whole file.
constexpr int kBrokenObjectsSkipped = 4;

// Opens the file with the engine. A cross-reference that claims far more
// objects than the file holds, or that the engine would take seconds to
// read (a field many bytes wide), is not loaded at all: the engine is
// shown the file without the start of it and rebuilds the table from the
// objects. A repair that stops on a broken object (a file cut inside an
// object's dictionary, or bytes damaged in one) tries again without that
// object, so the objects before and after it are read; what the broken
// object held is lost, as a cut file loses its end. A string that is never
// closed runs on to the file's end, where the engine then stops: the
// object it opened in is the broken one.
// With `opened`, the file is read through it as OpenWithEngine says (a
// second try after a broken object opens it again by its path).
ASErrorCode OpenFile(fz_context* ctx, const std::string& path, host::OpenedFileBytes* opened, off_t fileBytes,
                     pdf_document** doc, int* needsPassword, int* repaired, bool say) {
  host::FileMask mask;
  const host::CrossReferenceClaim claim = opened && opened->fd >= 0 ? host::ReadCrossReferenceClaim(*opened, fileBytes)
                                                                    : host::ReadCrossReferenceClaim(path, fileBytes);
  std::string damage = claim.damage;
  if (damage.empty() && host::ClaimsMoreObjectsThanBytes(claim.objects, fileBytes))
    damage = "the cross-reference claims " + std::to_string(claim.objects) + " objects in a file of " +
             std::to_string(fileBytes) + " bytes";
  if (!damage.empty() && host::HideCrossReferenceStart(path, fileBytes, mask) && say)
    host::HostLog(path + ": " + damage + "; it is rebuilt from the file");
  int64_t stoppedAt = -1;
  ASErrorCode error = OpenWithEngine(ctx, path.c_str(), opened, &mask, doc, needsPassword, repaired, &stoppedAt);
  for (int skipped = 0; error == pdErrBadFile && skipped < kBrokenObjectsSkipped; ++skipped) {
    long long from = -1, to = stoppedAt;
    const bool atTheEnd = stoppedAt >= fileBytes;
    if (!atTheEnd || !host::ObjectWithUnclosedString(path, fileBytes, mask, &from, &to))
      from = host::ObjectHeaderBefore(path, stoppedAt, mask);
    if (from < 0) break;
    if (!mask.Add(from, to)) break;
    if (say)
      host::HostLog(path + ": the repair stopped in the object at byte " + std::to_string(from) + " (" +
                    host::LastEngineMessage() + "); it is read again without that object");
    error = OpenWithEngine(ctx, path.c_str(), nullptr, &mask, doc, needsPassword, repaired, &stoppedAt);
  }
  return error;
}

// Opens the file with the engine (OpenFile), and rebuilds a table that
// claims more objects than the file holds. With say false nothing is
// logged: a second open of a file already opened says nothing new.
ASErrorCode OpenEngineDocument(fz_context* ctx, const std::string& path, host::OpenedFileBytes* opened, off_t fileBytes,
                               bool say, pdf_document** out, int* needsPassword, int* repaired) {
  pdf_document* doc = nullptr;
  ASErrorCode error = OpenFile(ctx, path, opened, fileBytes, &doc, needsPassword, repaired, say);
  if (error) return error;
  // Left as it is, such a table costs its length in memory and time on
  // every save and walk of the document, and a saved copy writes it whole
  // (a file of 8 KB saved as 130 MB): it is rebuilt from what the file
  // holds, as for any damaged file.
  if (!*repaired && ClaimsMoreObjectsThanTheFileHolds(ctx, doc, fileBytes)) {
    if (say)
      host::HostLog(path + ": the cross-reference table claims " + std::to_string(pdf_xref_len(ctx, doc)) +
                    " objects in a file of " + std::to_string(fileBytes) + " bytes; it is rebuilt from the file");
    error = RepairWithEngine(ctx, doc);
    if (error) {
      pdf_drop_document(ctx, doc);
      return error;
    }
    *repaired = 1;
  }
  *out = doc;
  return 0;
}

// The file opened with the engine through one descriptor, whose first
// bytes are read once for every look the open takes (the header, the
// cross-reference's claims, the engine's first block): the document and
// what stat said of the file, or why it could not be opened (told as
// looking at it tells it), pdErrNotPDF, or the engine's error.
ASErrorCode OpenDocumentFile(fz_context* ctx, const std::string& path, bool say, pdf_document** doc, struct stat* st,
                             int* needsPassword, int* repaired) {
  InputDescriptor input;
  input.file.fd = OpenRegularFile(path, O_RDONLY, 0666, *st);
  if (input.file.fd < 0) return WhyNotOpened(path);
  ReadHead(input.file, st->st_size);
  if (!IsPdfHeaderAnywhere(input.file.head)) return pdErrNotPDF;
  return OpenEngineDocument(ctx, path, &input.file, st->st_size, say, doc, needsPassword, repaired);
}

// The host's record of a document just opened from the file at the path,
// which takes the engine's document (dropped when no record can be made).
PDDoc OpenedRecord(fz_context* ctx, pdf_document* doc, const std::string& path, const struct stat& st, bool repaired) {
  PDDoc result = new (std::nothrow) _t_PDDocRec;
  if (!result) {
    pdf_drop_document(ctx, doc);
    throw std::bad_alloc();
  }
  result->doc = doc;
  result->path = path;
  result->opened.known = true;
  result->opened.file = FileStatusOf(st);
  if (repaired) result->flags |= PDDocWasRepaired | PDDocRequiresFullSave;
  return result;
}

ASErrorCode AuthenticateWithEngine(fz_context* ctx, pdf_document* doc, const char* password, int* accepted) {
  fz_try(ctx) { *accepted = pdf_authenticate_password(ctx, doc, password); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// Whether the document has a catalog with a page tree.
ASErrorCode HasPageTree(fz_context* ctx, pdf_document* doc, int* has) {
  fz_try(ctx) {
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    *has = pdf_is_dict(ctx, catalog) && pdf_is_dict(ctx, pdf_dict_get(ctx, catalog, PDF_NAME(Pages)));
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// A document with nothing to work on: no catalog with a page tree
// (whatever the open had to do), or after a repair not one page that could
// be read. Used as a document, every operation would "succeed" on nothing
// and save a file without a root. 0 when there is something.
ASErrorCode NothingToWorkOn(fz_context* ctx, PDDoc doc, bool repaired) {
  int has = 0;
  if (HasPageTree(ctx, doc->doc, &has) || !has) return pdErrNoCatalog;
  if (!repaired) return 0;
  int pages = 0;
  try {
    pages = host::PageCount(doc);
  } catch (const ASHostError&) {
    pages = 0;
  }
  return pages > 0 ? 0 : pdErrNoPages;
}

ASErrorCode CountPages(fz_context* ctx, pdf_document* doc, int* pages) {
  fz_try(ctx) { *pages = pdf_count_pages(ctx, doc); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode CreateWithEngine(fz_context* ctx, pdf_document** out) {
  fz_try(ctx) { *out = pdf_create_document(ctx); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, genErrNoMemory); }
  return 0;
}

// A file written through a buffer that knows where it stands. The engine
// asks for its place before every object it writes, and its own file
// output answers each time from the system (a seek of the descriptor): one
// system call per object of the document, for nothing.
struct CountedFile {
  int fd;
  int64_t at;
  bool owned;        // closed by the output; else the caller's, left open
  int* systemError;  // the errno of a write or close that failed
};

// The engine keeps only the text of an error: the system's number goes
// beside it, so that the host error raised says the system's reason.
[[noreturn]] void ThrowSystemError(fz_context* ctx, CountedFile* file, const char* what, int error) {
  *file->systemError = error;
  fz_throw(ctx, FZ_ERROR_GENERIC, "cannot %s the file: %s", what, std::strerror(error));
}

void CountedWrite(fz_context* ctx, void* state, const void* data, size_t n) {
  auto* file = static_cast<CountedFile*>(state);
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t put = ::write(file->fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ThrowSystemError(ctx, file, "write", put < 0 ? errno : ENOSPC);
    p += put, n -= static_cast<size_t>(put), file->at += put;
  }
}

int64_t CountedTell(fz_context*, void* state) { return static_cast<CountedFile*>(state)->at; }

void CountedClose(fz_context* ctx, void* state) {
  auto* file = static_cast<CountedFile*>(state);
  int fd = std::exchange(file->fd, -1);
  if (fd >= 0 && file->owned && ::close(fd) != 0) ThrowSystemError(ctx, file, "close", errno);
}

void CountedDrop(fz_context* ctx, void* state) {
  auto* file = static_cast<CountedFile*>(state);
  if (file->fd >= 0 && file->owned) ::close(file->fd);
  fz_free(ctx, file);
}

// A full save writes through the descriptor of the temporary file, which
// was made empty: the file is not opened again by name with truncation,
// since truncating a file makes ext4 push its data to the disk when it is
// closed, which cost a split of thousands of files a seventh of its time.
// A named temporary file is written through a copy of the descriptor whose
// close reports what the file system could not write (a network file
// system says it only then). A file without a name is made only on local
// file systems, whose writes say it themselves: its descriptor is used as
// it is, which saves a copy and a close per file.
//
// The output's buffer is the thread's, kept from one save to the next: a
// split's thousands of saves of a kilobyte each took a fresh 64 KiB from
// the heap each time, in pages mostly never touched before. Null where it
// cannot be had; the output then has a buffer of its own.
constexpr int kSaveBufferBytes = 64 << 10;

char* ThreadSaveBuffer() {
  thread_local std::unique_ptr<char[]> buffer;
  if (!buffer) buffer.reset(new (std::nothrow) char[kSaveBufferBytes]);
  return buffer.get();
}

ASErrorCode SaveWithEngine(fz_context* ctx, pdf_document* doc, const char* path, int tempFd, pdf_write_options* opts,
                           int* systemError) {
  char* const buffer = opts->do_incremental ? nullptr : ThreadSaveBuffer();
  fz_output* out = nullptr;
  fz_var(out);
  fz_try(ctx) {
    if (opts->do_incremental) {
      // Appended to the copy of the original: the engine's own way.
      pdf_save_document(ctx, doc, path, opts);
    } else {
      const bool owned = path && *path;
      int fd = owned ? ::fcntl(tempFd, F_DUPFD_CLOEXEC, 0) : tempFd;
      fz_var(owned);  // both read by the handler below
      fz_var(fd);
      if (fd < 0) {
        *systemError = errno;
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open the file: %s", std::strerror(*systemError));
      }
      CountedFile* file = nullptr;
      fz_var(file);  // read by the handler below after the engine jumps there
      fz_try(ctx) { file = static_cast<CountedFile*>(fz_malloc(ctx, sizeof(CountedFile))); }
      fz_catch(ctx) {
        if (owned) ::close(fd);
        fz_rethrow(ctx);
      }
      *file = CountedFile{fd, 0, owned, systemError};
      fz_try(ctx) {
        out = fz_new_output(ctx, buffer ? 0 : kSaveBufferBytes, file, CountedWrite, CountedClose, CountedDrop);
      }
      fz_catch(ctx) {
        CountedDrop(ctx, file);
        fz_rethrow(ctx);
      }
      if (buffer) {
        out->bp = out->wp = buffer;
        out->ep = buffer + kSaveBufferBytes;
      }
      out->tell = CountedTell;
      pdf_write_document(ctx, doc, out, opts);
      fz_close_output(ctx, out);
    }
  }
  fz_always(ctx) {
    // The thread's buffer is not the output's to free.
    if (out && buffer) out->bp = out->wp = out->ep = nullptr;
    fz_drop_output(ctx, out);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrCantSave); }
  return 0;
}

// The engine's save marks the objects it keeps by recursion: one nested
// call per object along a chain of references (a bookmark's children, a
// run of siblings, whatever a file links), so the stack a save needs grows
// with the document's number of objects, not with any one structure. 100,000
// nested bookmarks took more than the 8 MB of the main thread (a call is
// about 100 bytes, several times that in the sanitizer build). The save
// therefore runs on a thread of its own whose stack is sized from the
// object count; the stack is only reserved, and used pages are all it
// costs. The host thread waits, so the engine context is never used by two
// threads at once.
// The bytes a file name holds.
constexpr size_t kFileNameBytes = 255;

constexpr size_t kSaveStackBase = size_t(16) << 20;
constexpr size_t kSaveStackDirect = size_t(1) << 20;
constexpr size_t kSaveStackPerObject = 1024;
constexpr size_t kSaveStackMost = size_t(4) << 30;

struct SaveJob {
  fz_context* ctx;
  pdf_document* doc;
  const char* path;
  int fd;
  pdf_write_options* opts;
  int* systemError;
  ASErrorCode error;
};

void* RunSaveJob(void* data) {
  auto* job = static_cast<SaveJob*>(data);
  host::AdviseThreadHeap();  // a save of many objects allocates megabytes
  host::EngineBorrowed lent(job->ctx);
  job->error = SaveWithEngine(job->ctx, job->doc, job->path, job->fd, job->opts, job->systemError);
  return nullptr;
}

// systemError gets the errno of a write that failed (0 when none did).
ASErrorCode SaveOnOwnStack(fz_context* ctx, pdf_document* doc, const char* path, int fd, pdf_write_options* opts,
                           int* systemError) {
  size_t objects = static_cast<size_t>(std::max(0, pdf_xref_len(ctx, doc)));
  // A small document, whose save fits with room to spare in the stack the
  // caller has left, is saved on it: a thread per save was a fifth of the
  // time of a split into thousands of one-page files.
  if (kSaveStackDirect + objects * kSaveStackPerObject <= win::StackLeft() / 2)
    return SaveWithEngine(ctx, doc, path, fd, opts, systemError);
  size_t stack = std::min(kSaveStackMost, kSaveStackBase + objects * kSaveStackPerObject);
  SaveJob job{ctx, doc, path, fd, opts, systemError, 0};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return genErrNoMemory;
  pthread_t thread;
  int made = pthread_attr_setstacksize(&attr, stack);
  if (made == 0) made = pthread_create(&thread, &attr, RunSaveJob, &job);
  pthread_attr_destroy(&attr);
  if (made != 0) return genErrNoMemory;
  pthread_join(thread, nullptr);
  return job.error;
}

// The mode of a new file: an output's.
constexpr mode_t kNewFileMode = kOutputFileMode;

// The temporary file of one save: listed in the process's journal while it
// exists, and removed on every way out unless it became the target.
class SaveTemp {
 public:
  // Made from a template ending in "XXXXXX" beside the target; error() says
  // whether it was. With Temp::UnnamedIfPossible it has no name where the
  // file system allows, and then nothing for the journal to list: a process
  // that dies leaves nothing behind.
  // A named one is private while written; one without a name, which no
  // other user can open, is made with a new file's mode.
  SaveTemp(const std::string& target, std::string pattern, FileReplacement::Temp kind = FileReplacement::Temp::Named)
      : m_file(std::in_place, target, 0600, std::move(pattern), kind, kNewFileMode) {
    if (!m_file->error() && !m_file->tempPath().empty()) {
      m_path = m_file->tempPath();
      host::NoteSaveTemp(m_path);
    }
  }
  ~SaveTemp() {
    // Removed before it leaves the journal.
    m_file.reset();
    if (!m_path.empty()) host::ForgetSaveTemp(m_path);
  }
  SaveTemp(const SaveTemp&) = delete;
  SaveTemp& operator=(const SaveTemp&) = delete;
  int error() const { return m_file->error(); }
  const std::string& path() const { return m_path; }
  int fd() const { return m_file->fd(); }
  // Renamed (or linked) over the target, with the mode of the file it
  // replaces (a new file's is 0644): 0 when done, else the errno value. Not synced: a split writes
  // thousands of small documents, and a sync of the file and the folder
  // cost 8 to 18 ms each here (a 20,000-page split would wait minutes on
  // the disk, longer than the whole split takes), so saves stay as durable
  // as they were.
  int Place() { return m_file->CommitWithTargetMode(kNewFileMode, false); }

 private:
  std::optional<FileReplacement> m_file;
  std::string m_path;
};

}  // namespace

namespace host {

// The kernel copies: a shared copy of the blocks where the file system
// has them (reflinks), else an in-kernel copy; a plain read and write loop
// only where neither works. The bytes go to the open file out, from its
// current offset.
bool CopyFileBytes(const std::string& from, int out) {
  int in = OpenRegularFile(from, O_RDONLY);
  if (in < 0) return false;
  bool ok = ::ioctl(out, FICLONE, in) == 0;
  bool kernelCopy = !ok;
  while (kernelCopy) {
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) {
      ok = true;
      break;
    }
    if (n < 0) kernelCopy = false;
  }
  if (!ok) {
    // Neither: from wherever the kernel copy stopped, with a buffer.
    off_t done = ::lseek(out, 0, SEEK_CUR);
    ok = done >= 0 && ::lseek(in, done, SEEK_SET) == done;
    std::vector<char> buf(1 << 16);
    for (ssize_t n = 0; ok && (n = ::read(in, buf.data(), buf.size())) != 0;) {
      if (n < 0) {
        ok = false;
        break;
      }
      for (ssize_t w = 0; ok && w < n;) {
        ssize_t m = ::write(out, buf.data() + w, static_cast<size_t>(n - w));
        if (m <= 0) ok = false;
        else w += m;
      }
    }
  }
  ::close(in);
  return ok;
}

bool CopyFileBytes(const std::string& from, const std::string& to) {
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) return false;
  bool ok = CopyFileBytes(from, out);
  return ::close(out) == 0 && ok;
}

namespace {
DocumentClosingHook closingHook = nullptr;
}  // namespace

void SetDocumentClosingHook(DocumentClosingHook hook) { closingHook = hook; }

void DocumentClosing(PDDoc doc) {
  if (closingHook) closingHook(doc);
}

}  // namespace host

namespace {

// A temporary file that could not be made: a missing folder is said as
// such (the caller makes it and tries again), anything else with the
// system's reason.
void RaiseUnlessMade(const SaveTemp& temp) {
  if (temp.error()) host::Raise(temp.error() == ENOENT ? fileErrNotFound : host::FileWriteError(temp.error()));
}

// The temporary file of a save to target: its name is the target's, hidden
// and cut so that the marker and the six letters still fit in a file name,
// so a target of a long name saves all the same.
std::string SaveTempPattern(const std::string& target) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = target.substr(folder.size());
  const size_t room = kFileNameBytes - 1 - std::strlen(host::kSaveTempMarker) - 6;
  return folder + "." + name.substr(0, win::unicode::Utf8FittingLength(name, room)) + host::kSaveTempMarker + "XXXXXX";
}

}  // namespace

namespace host {

bool UnchangedSinceOpened(PDDoc doc) {
  // The engine's own record of changes: reading it allocates nothing and
  // cannot fail.
  return doc->opened.known && !(doc->flags & (PDDocNeedsSave | PDDocIsModified)) &&
         !pdf_has_unsaved_changes(Engine(), doc->doc);
}

bool StillTheFileOpened(const std::string& path, const FileStatus& opened) {
  FileStatus now;
  return opened.steady && GetFileStatus(path, now) && now.SameAs(opened);
}

bool PlanReopen(PDDoc doc, ReopenPlan* plan) {
  if (!UnchangedSinceOpened(doc)) return false;
  const _t_OpenedFileRec& opened = doc->opened;
  if (!StillTheFileOpened(doc->path, opened.file)) return false;
  plan->path = doc->path;
  plan->file = opened.file;
  plan->password = opened.password;
  plan->authorized = doc->authorized;
  return true;
}

PDDoc OpenAsPlanned(const ReopenPlan& plan) {
  fz_context* ctx = Engine();
  pdf_document* copy = nullptr;
  int repaired = 0, needsPassword = 0;
  if (OpenEngineDocument(ctx, plan.path, nullptr, static_cast<off_t>(plan.file.size), false, &copy, &needsPassword,
                         &repaired))
    return nullptr;
  int accepted = 1;
  // Checked after the open as well: a file replaced between the look and
  // the open is not taken for the one opened.
  bool same = StillTheFileOpened(plan.path, plan.file);
  if (same && needsPassword)
    same = !AuthenticateWithEngine(ctx, copy, plan.password.c_str(), &accepted) && accepted != 0;
  if (!same) {
    pdf_drop_document(ctx, copy);
    return nullptr;
  }
  PDDoc result = new (std::nothrow) _t_PDDocRec;
  if (!result) {
    pdf_drop_document(ctx, copy);
    return nullptr;
  }
  result->doc = copy;
  result->path = plan.path;
  result->authorized = plan.authorized;
  result->readingCopy = true;
  if (repaired) result->flags |= PDDocWasRepaired | PDDocRequiresFullSave;
  return result;
}

namespace {

// Reads every object of the document, as the engine would on first use:
// an error where one could not be read. A document of more objects is only
// opened: the thread holds a document or two ahead of its caller, and a
// large one read whole would hold objects the caller may never ask for.
constexpr int kMostObjectsReadWhole = 20000;

ASErrorCode ReadEveryObject(fz_context* ctx, pdf_document* doc) {
  fz_try(ctx) {
    const int count = pdf_xref_len(ctx, doc);
    if (count <= kMostObjectsReadWhole)
      for (int num = 1; num < count; ++num) (void)pdf_cache_object(ctx, doc, num);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

}  // namespace

PDDoc OpenQuietly(const std::string& path) {
  fz_context* ctx = Engine();
  const uint64_t warnings = EngineWarnings();
  // Whatever the open would log (a page tree refused, say) marks a
  // document the caller's own open has to say it of.
  HostLogHeld held;
  struct stat st;
  pdf_document* doc = nullptr;
  int repaired = 0, needsPassword = 0;
  if (OpenDocumentFile(ctx, path, false, &doc, &st, &needsPassword, &repaired)) return nullptr;
  std::unique_ptr<_t_PDDocRec, void (*)(PDDoc)> result(OpenedRecord(ctx, doc, path, st, repaired != 0),
                                                       hostimpl::PDDocClose);
  // Closed here if it is not kept: no registry of the plug-in's documents
  // has seen it.
  result->readingCopy = true;
  // A file that needs a repair has it said in the log, and one that needs
  // a password asks the caller for it: both are left to the caller's open.
  // Taken only while the file stands as it was opened, which is known only
  // of a steady one.
  if (repaired || needsPassword || !result->opened.file.steady) return nullptr;
  if (NothingToWorkOn(ctx, result.get(), false)) return nullptr;
  // The pages the caller's open counts, and says when some are lost.
  try {
    (void)PageCount(result.get());
  } catch (...) {
    return nullptr;
  }
  if (result->pageMap.unreadableKids > 0 || PageTreeRefusal(result.get())) return nullptr;
  if (ReadEveryObject(ctx, doc)) return nullptr;
  // Reading the objects may have needed a repair after all (an object not
  // where the table said).
  if (pdf_was_repaired(ctx, doc) || EngineWarnings() != warnings || held.Lines() > 0) return nullptr;
  return result.release();
}

void CopyDocumentFile(PDDoc doc, const std::string& target) {
  CheckDoc(doc);
  // Another name of the source (the same text, a link, another spelling) is
  // the source: it already holds the bytes, and writing them over it would
  // read the file while emptying it.
  if (target == doc->path || SameFile(doc->path, target)) return;
  SaveTemp temp(target, SaveTempPattern(target));
  RaiseUnlessMade(temp);
  if (!CopyFileBytes(doc->path, temp.fd())) host::Raise(fileErrWrite);
  if (int placed = temp.Place()) host::Raise(host::FileWriteError(placed));
}

void SaveDocument(PDDoc doc, PDSaveFlags saveFlags, ASPathName newPath, int major, int minor) {
  CheckDoc(doc);
  std::string target = newPath ? host::PathOf(newPath) : doc->path;
  if (target.empty()) host::Raise(genErrBadParm);
  bool samePath = target == doc->path;
  // Deleted pages leave the file with everything that led to them.
  host::SettleDeletedPages(doc);
  // An outline deeper than other readers take (the engine's own outline
  // reader recurses once per level, and its stack ends between 50,000 and
  // 100,000) is written held to kMaxSavedOutlineDepth levels.
  if (int moved = host::LimitOutlineDepth(doc, host::kMaxSavedOutlineDepth))
    host::HostLog("the outline was deeper than " + std::to_string(host::kMaxSavedOutlineDepth) + " levels: " +
                  std::to_string(moved) + " bookmark(s) below that level were moved up to it before saving " + target);
  // Writing may renumber objects the name-tree indexes hold.
  host::tree::ForgetIndexes(doc->doc);

  fz_context* ctx = host::Engine();
  pdf_write_options opts = pdf_default_write_options;
  bool full = (saveFlags & PDSaveFull) || !samePath || (doc->flags & PDDocRequiresFullSave);
  // New security rewrites every object: never an incremental save.
  if (host::ApplySaveSecurity(doc, &opts)) full = true;
  opts.do_incremental = full ? 0 : 1;
  if (full) {
    opts.do_compress = 1;
    // Objects nothing refers to any more (a deleted page, a replaced
    // tree) are never written, whatever the flags ask.
    opts.do_garbage = 1;
    // PDSaveLinearized is not passed on: the engine's linearised output
    // carries hint tables that qpdf reports as broken, so documents are
    // always written plain.
  }

  // The engine reads the open file lazily, so a document is never written
  // over the file it reads from: it goes to a temporary file beside the
  // target, which then replaces the target in one step. A failed save
  // therefore leaves the old file whole. A full save is written without a
  // name and linked under the target's when whole (a target that stands is
  // replaced in one step): fewer steps in the folder than a hidden name
  // made, renamed and listed in the journal, which counts for a split's
  // thousands of new files. An incremental save copies the original by
  // name.
  SaveTemp temp(target, SaveTempPattern(target),
                opts.do_incremental ? FileReplacement::Temp::Named : FileReplacement::Temp::UnnamedIfPossible);
  RaiseUnlessMade(temp);

  ASErrorCode error = 0;
  if (opts.do_incremental) {
    // An incremental save appends to a copy of the original bytes.
    if (!host::CopyFileBytes(doc->path, temp.path())) error = fileErrWrite;
  }
  // The header's version: the one asked for (a full save only), else the
  // document's own.
  int keptVersion = doc->doc->version;
  if (full && major > 0) doc->doc->version = major * 10 + (minor >= 0 && minor <= 9 ? minor : 0);
  int systemError = 0;
  if (!error) error = SaveOnOwnStack(ctx, doc->doc, temp.path().c_str(), temp.fd(), &opts, &systemError);
  // A write the system refused is said with its reason (a full disk).
  if (error == pdErrCantSave && systemError) error = host::FileWriteError(systemError);
  doc->doc->version = keptVersion;
  // The engine may renumber objects while it writes: the page map is read
  // again from the tree.
  host::ForgetPageMap(doc);
  if (!error)
    // A name held for the output that another run placed a file under
    // first: said as such, so the caller can name the output again.
    if (int placed = temp.Place()) error = placed == EEXIST ? fileErrExists : host::FileWriteError(placed);
  if (error) host::Raise(error);
  if (!(saveFlags & PDSaveCopy)) {
    doc->path = target;
    // The file written is not the one opened: nothing opens it again as
    // the same document.
    doc->opened.known = false;
    doc->flags &= ~(PDDocNeedsSave | PDDocIsModified | PDDocRequiresFullSave);
  }
}

}  // namespace host

namespace hostimpl {

PDDoc PDDocOpen(ASPathName fileName, ASFileSys /*fileSys*/, PDAuthProc authProc, ASBool doRepair) {
  if (!fileName) host::Raise(genErrBadParm);
  std::string path = host::PathOf(fileName);
  // Opened ahead, it went through this open's every step without a word
  // (and only so was it kept): nothing is left to do or say.
  if (PDDoc ahead = host::TakeOpenedAhead(path)) return ahead;
  fz_context* ctx = host::Engine();
  struct stat st;
  pdf_document* doc = nullptr;
  int repaired = 0, needsPassword = 0;
  ASErrorCode error = OpenDocumentFile(ctx, path, true, &doc, &st, &needsPassword, &repaired);
  if (error) host::Raise(error);
  if (repaired && !doRepair) {
    pdf_drop_document(ctx, doc);
    host::Raise(pdErrBadFile);
  }
  PDDoc result = OpenedRecord(ctx, doc, path, st, repaired != 0);
  if (needsPassword) {
    bool authorized = false;
    try {
      authorized = authProc && authProc(result);
    } catch (...) {
      authorized = false;
    }
    // The procedure authorises through PDDocAuthorize, which records an
    // accepted password; asking the engine again would try the empty
    // password and lose the key it computed.
    if (!authorized || !result->authorized) {
      PDDocClose(result);
      host::Raise(pdErrNeedPassword);
    }
    int pages = 0;
    if (ASErrorCode countError = CountPages(ctx, doc, &pages)) {
      error = countError;
      PDDocClose(result);
      host::Raise(error);
    }
  }
  if (ASErrorCode nothing = NothingToWorkOn(ctx, result, repaired != 0)) {
    host::HostLog(path + ": " + host::ErrorText(nothing));
    PDDocClose(result);
    host::Raise(nothing);
  }
  // Pages the tree lists that could not be read are said.
  host::NoteLostPages(result, path);
  // A page tree the program would have to copy beyond what the file's size
  // allows is refused as the file opens, with its reason.
  if (ASErrorCode refused = host::PageTreeRefusal(result)) {
    PDDocClose(result);
    host::Raise(refused);
  }
  return result;
}

// A second document of the file the document was opened from, for reading
// on another thread: opened on the calling thread's engine, through the
// same repair, with the password the first open accepted, and without a
// word to the log (the first open said what there was to say). Null when
// it could not certainly be the same document: one made in memory or saved
// under another name, one changed since it was opened (by the host or by
// any engine call), a file no longer the one opened (replaced, written),
// a password no longer accepted, or any failure of the open.
PDDoc PDDocOpenAgain(PDDoc doc) {
  host::ReopenPlan plan;
  if (!host::PlanReopen(CheckDoc(doc), &plan)) return nullptr;
  return host::OpenAsPlanned(plan);
}

void PDDocOpenAhead(ASPathName fileName, ASFileSys /*fileSys*/) {
  if (!fileName) return;
  host::OpenAhead(host::PathOf(fileName));
}

PDDoc PDDocCreate(void) {
  fz_context* ctx = host::Engine();
  pdf_document* doc = nullptr;
  if (ASErrorCode error = CreateWithEngine(ctx, &doc)) host::Raise(error);
  PDDoc result = new _t_PDDocRec;
  result->doc = doc;
  result->flags = PDDocRequiresFullSave | PDDocNeedsSave;
  return result;
}

ASInt32 PDDocGetNumPages(PDDoc doc) { return host::PageCount(CheckDoc(doc)); }

void PDDocSave(PDDoc doc, PDSaveFlags saveFlags, ASPathName newPath, ASFileSys fileSys, ProgressMonitor progMon,
               void* progMonClientData) {
  (void)fileSys;
  (void)progMon;
  (void)progMonClientData;
  host::SaveDocument(doc, saveFlags, newPath, 0, 0);
}

void PDDocClose(PDDoc doc) {
  if (!doc) return;
  doc->wordsAhead.reset();
  if (!doc->readingCopy) host::DocumentClosing(doc);
  host::ReleaseAllPages(doc);
  host::ReleaseDocumentFonts(doc);
  host::CosDocRelease(&doc->cos);  // the name-tree indexes with it
  host::ReleaseSaveSecurity(doc);
  if (doc->file) ASFileClose(doc->file);
  // The password goes from memory with the document.
  std::fill(doc->opened.password.begin(), doc->opened.password.end(), '\0');
  pdf_drop_document(host::Engine(), doc->doc);
  doc->doc = nullptr;
  delete doc;
}

ASInt32 PDDocGetFlags(PDDoc doc) { return CheckDoc(doc)->flags; }

void PDDocSetFlags(PDDoc doc, ASInt32 flags) { CheckDoc(doc)->flags |= flags; }

void PDDocClearFlags(PDDoc doc, ASInt32 flags) { CheckDoc(doc)->flags &= ~flags; }

}  // namespace hostimpl
