// The PDF engine behind the host's document model.
#pragma once
#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "core/HostCore.h"
#include "core/HostImpl.h"
#include "pd/PointerSet.h"
#include "pd/SaveTemps.h"
#include "win/FsPath.h"

// The Cos side of a document. Every object handed to the plug-in is kept
// alive (one reference each) until the document closes, so a CosObj never
// dangles while its document is open, even after it was removed from its
// container. The reference is in kept; for an object made for the plug-in
// (CosNewInteger and the like) in made, a plain list, since no one can
// have recorded a new object before; for a value a name tree's lookup
// index lent (pd/Trees.h), held by the index until it lets go of the value
// and then in kept. An object may be in more than one: each holds its own
// reference.
struct _t_CosDocRec {
  PDDoc pd = nullptr;
  host::PointerSet<pdf_obj> kept;
  std::vector<pdf_obj*> made;
};

// One acquired page: shared by every acquirer, counted, freed with the
// document at the latest.
struct _t_PDPageRec {
  PDDoc doc = nullptr;
  pdf_obj* obj = nullptr;  // the page dictionary (indirect reference), kept
  int refs = 0;
};

namespace host {
struct SaveSecurity;
}

// The document's pages in order and the number of each page object, built
// from the page tree on first use and kept current by every page edit of
// the host (pd/PageMap.h).
struct _t_PageMapRec {
  bool built = false;
  std::vector<pdf_obj*> pages;           // page references as the tree lists them, kept
  std::unordered_map<int, int> numbers;  // object number of a page -> its index
  // The object number of every page in order, made when the engine loads
  // a page after the map changed; empty while out of date, and also when
  // some page has no object number of its own.
  std::vector<int> engineNumbers;
  bool engineNumbersMade = false;
  // Kids of the tree that are no dictionary (an object a damaged file lost,
  // one of another kind), left out of the pages, as the last build found.
  int unreadableKids = 0;
  // The tree would have the program copy more than the file's size allows:
  // refused, with its reason logged, by the first build; every later look
  // is refused without a word.
  bool refused = false;
};

// Pages deleted since the last save, and what their deletion still has to
// settle (pd/DeletedPages.h): the page labels of the pages after each cut,
// and the outline items, named destinations and links that lead to the
// deleted pages.
struct _t_DeletedPagesRec {
  struct Cut {
    int first, last;  // the pages taken out, numbered as before the cut
    int countBefore;  // the page count before it
  };
  std::vector<Cut> labelCuts;       // in the order they were made, not yet applied to the labels
  std::unordered_set<int> objects;  // object numbers of the deleted pages
};

// The file a document was opened from, as it stood then, and the password
// the open accepted: what a second open of the same document needs
// (PDDocOpenAgain, pd/Document.cpp). Not known for a document made in
// memory or by a conversion.
struct _t_OpenedFileRec {
  bool known = false;
  FileStatus file;       // as it stood when opened
  std::string password;  // the last one accepted; empty for none
};

namespace host {
struct WordsRoom;
class WordsReadAhead;
struct WordsReadAheadEnd {
  void operator()(WordsReadAhead* ahead) const;  // pd/WordFinder.cpp
};
// Ends the threads of every document's read-ahead, before the process
// exits with documents open.
void EndWordsReadAheads();
// Whether a document's words may be read ahead at all (on unless a test
// compares the words read both ways).
extern bool wordsReadAheadAllowed;
// For tests: how many pages' words the process took read ahead, and a wait
// until the document's read-ahead has read as far as it may for now.
uint64_t WordsReadAheadTaken();
void SettleWordsReadAhead(PDDoc doc);
}  // namespace host

struct _t_PDDocRec {
  _t_PDDocRec() { cos.pd = this; }
  pdf_document* doc = nullptr;
  std::string path;  // file-system path of the file it was opened from or last saved to
  ASInt32 flags = 0;
  _t_CosDocRec cos;
  std::map<pdf_obj*, _t_PDPageRec*> pages;  // acquired pages by page object
  ASInt32 createdState = 0;                 // the value of PDDocSetCreatedState
  ASFile file = 0;                          // PDDocGetFile's open file, 0 when none
  std::string filePath;                     // the path that file was opened from
  host::SaveSecurity* security = nullptr;   // security chosen for the next full save, or none
  int authorized = 0;                       // password accepted on open: 2 user, 4 owner, 0 none
  // The outline root made for a document that has none (kept by cos); it
  // goes into the catalog with its first bookmark, so reading an outline
  // never changes the document.
  pdf_obj* madeOutlines = nullptr;
  _t_PageMapRec pageMap;
  // Pages the file claimed that the repair on opening could not read
  // (pd/LostPages.h); 0 for a whole file.
  int lostPages = 0;
  _t_DeletedPagesRec deleted;
  // The fonts made from this document's font dictionaries, one per
  // dictionary, freed when the document closes (pd/Fonts.cpp).
  std::map<pdf_obj*, PDFont> fonts;
  _t_OpenedFileRec opened;
  // The words of the pages after the one a caller is reading, read on a
  // thread of its own from a second open of the file while the caller goes
  // through the pages in order (pd/WordFinder.cpp); ended when the document
  // changes or closes.
  std::unique_ptr<host::WordsReadAhead, host::WordsReadAheadEnd> wordsAhead;
  // A second open of a file, read on a thread of its own (OpenAsPlanned):
  // never seen by the plug-in or a view, so closing it leaves the
  // process's registries of documents alone, which other threads use.
  bool readingCopy = false;
  // The room the word finders of this document read pages in, passed
  // from one finder to the next (pd/WordFinder.cpp).
  std::shared_ptr<host::WordsRoom> wordsRoom;
  int wordsLastPage = -2;     // the page whose words were last read whole
  size_t wordsLastChars = 0;  // and the characters of its words
  bool wordsAheadTried = false;
};

namespace host {

// The calling thread's engine context. Each thread has its own, made when
// the thread first asks and dropped when it ends (the first thread's lives
// as long as the process), and none shares anything with another: no
// store, no glyph cache, no fonts, no locks. Two threads sharing one
// context's caches took turns at every glyph (the caches' locks) and drew
// no faster than one. So what the engine hands out on a thread (a
// document opened there, its pages, fonts and objects) is used, and
// closed, on that thread only; a second thread reading the same file opens
// its own document (PDDocOpenAgain).
fz_context* Engine();

// Whether the document is as it was opened from its file: nothing changed
// by the host or by any engine call, and not saved since.
bool UnchangedSinceOpened(PDDoc doc);

// What a second open of a document's file needs, taken on the document's
// thread (PlanReopen: false for a document that could not certainly be
// opened again as the same one), and the open itself, on any thread
// (OpenAsPlanned: that thread's document, or null); PDDocOpenAgain is the
// two in one.
struct ReopenPlan {
  std::string path;
  FileStatus file;
  std::string password;
  int authorized = 0;
  ~ReopenPlan() { std::fill(password.begin(), password.end(), '\0'); }
};
bool PlanReopen(PDDoc doc, ReopenPlan* plan);
// Whether the file under the path is still the one a document was opened
// from, and certainly so: the same file, not written since. A file changed
// just before it was opened could be written again under the same times
// (on a file system of whole seconds, within that second): only one that
// was steady then is known by its status.
bool StillTheFileOpened(const std::string& path, const FileStatus& opened);
PDDoc OpenAsPlanned(const ReopenPlan& plan);

// For its life, the calling thread works on another thread's context, as
// that thread's stand-in while it waits (a save run on a thread with a
// deeper stack): what that thread opened is that context's.
class EngineBorrowed {
 public:
  explicit EngineBorrowed(fz_context* ctx);
  ~EngineBorrowed();
  EngineBorrowed(const EngineBorrowed&) = delete;
  EngineBorrowed& operator=(const EngineBorrowed&) = delete;

 private:
  fz_context* kept_;
};

// What a context keeps from one drawing to the next on its own thread (the
// pixels of the glyphs it drew), made by the drawing code on first use and
// dropped just before the context, on the same thread.
class EngineDrawingKept {
 public:
  virtual ~EngineDrawingKept() = default;
};
// The calling thread's context's slot for it; empty until filled.
std::unique_ptr<EngineDrawingKept>& DrawingKept(fz_context* ctx);

// From now on the heap's growth is advised as huge pages (pd/Engine.cpp):
// its first step at once, before anything allocates in it, the later ones
// as the engine's allocations see them; a program asks for it once, at its
// start (host/app/ProcessSettings.h). With `keepSmallStart`, the first few
// hundred kilobytes stay in small pages, for a run that opens nothing.
void StartHeapAdvice(bool keepSmallStart = true);

// The calling thread's own heap advised as huge pages too, once per heap:
// for a thread that works on pages (one that makes a context of its own
// does at its first page work). On a virtual machine the first touch of
// each small page is an exit to the hypervisor; a thread drawing pages
// ahead touched some 800. Nothing where the program asked for no advice,
// or where the thread allocates from the first thread's heap.
void AdviseThreadHeap();

// The engine's message for the last error or warning it reported on the
// calling thread's context, for logs.
std::string LastEngineMessage();

// How many warnings the calling thread's context has given since it was
// made; a step that adds one met something it had to skip or make up.
uint64_t EngineWarnings();

// Translates the engine error just caught into a host error code.
ASErrorCode EngineErrorCode(fz_context* ctx, ASErrorCode fallback);

// The engine-frame rule. The engine reports errors by a long jump back to
// the nearest fz_try, across whatever lies between; C++ code must never be
// jumped across. So, inside an engine frame (an fz_try block, or the body
// given to EngineTry and EngineRun):
// - no object with a destructor is built (no std::string, no container, no
//   holder), because a jump would skip its destructor;
// - nothing that can throw runs (no container insert, no host call that
//   raises, no allocation by new), because a C++ exception leaving the frame
//   leaves the engine's frame stack behind it;
// - what the engine hands out that must be dropped is dropped in
//   fz_always, and a pointer dropped early is set to nullptr at once.
// Results leave through plain variables of the caller; the C++ side builds
// its objects and raises host errors after the frame closed.
//
// Runs engine calls inside one engine error frame and answers the host
// error code (0 when none). Should the body break the rule and throw a C++
// exception all the same, the exception is caught at the body's edge, the
// frame is closed properly and the exception continues after it.
template <class F>
ASErrorCode EngineTry(ASErrorCode fallback, F&& body) {
  fz_context* ctx = Engine();
  std::exception_ptr escaped;
  fz_var(escaped);  // set between the engine's setjmp and its jump
  fz_try(ctx) {
    bool threw = false;
    try {
      body(ctx);
    } catch (...) {
      escaped = std::current_exception();
      threw = true;
    }
    if (threw) fz_throw(ctx, FZ_ERROR_GENERIC, "an exception left an engine frame");
  }
  fz_catch(ctx) {
    if (escaped) std::rethrow_exception(escaped);
    return EngineErrorCode(ctx, fallback);
  }
  return 0;
}

// Runs C++ code that can throw (a container insert) where it cannot be
// avoided inside an engine frame: its exception ends here and the engine
// error that takes its place unwinds the engine's frames properly.
template <class F>
void EngineGuard(fz_context* ctx, F&& code) {
  bool failed = false;
  try {
    code();
  } catch (...) {
    failed = true;
  }
  if (failed) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
}

// As EngineTry, raising the host error after the engine frame closed.
template <class F>
void EngineRun(ASErrorCode fallback, F&& body) {
  if (ASErrorCode error = EngineTry(fallback, body)) Raise(error);
}

// A font known by its name alone (the word finder's text styles), one
// record per name for the life of the process.
PDFont FontNamed(const std::string& name);

// A text the engine allocated, copied and freed (freed also when the copy
// fails); call it after the engine frame that made the text closed.
std::string TakeEngineText(char* text);

// The atom of the name the dictionary holds under `key` (through
// references), ASAtomNull for none or an empty one.
ASAtom DictNameAtom(pdf_obj* dict, pdf_obj* key);

// Cos objects as the host sees them.
CosDoc CosDocOf(PDDoc doc);
PDDoc PDDocOfCos(CosDoc doc);           // raises genErrBadParm for no document
pdf_document* EngineDocOf(CosDoc doc);  // raises genErrBadParm for no document
pdf_obj* CosPdf(CosObj obj);            // the engine object, nullptr for the null object
// A CosObj for an engine object the caller borrows (it gets kept).
CosObj CosBorrow(CosDoc doc, pdf_obj* obj);
// A CosObj for an engine object the caller owns one reference of (it passes).
CosObj CosAdopt(CosDoc doc, pdf_obj* obj);
// Gives up every kept object (before the engine document is dropped).
void CosDocRelease(CosDoc doc);
// Saves the document (PDDocSave and PDDocSaveWithParams). A major version
// above 0 is written into the header of a full save.
void SaveDocument(PDDoc doc, PDSaveFlags saveFlags, ASPathName newPath, int major, int minor);

// Copies a file's bytes; false on any failure.
bool CopyFileBytes(const std::string& from, const std::string& to);
// Puts the bytes of the document's file (as it was opened or last saved)
// in place of target, through a temporary file renamed over it; nothing
// when target is the document's own file under any name. Raises on failure.
void CopyDocumentFile(PDDoc doc, const std::string& target);

// The deepest outline a save writes, and the step that holds a document's
// outline to it before a save (answering how many bookmarks it moved up).
constexpr int kMaxSavedOutlineDepth = 1000;
int LimitOutlineDepth(PDDoc doc, int maxDepth);

// Puts the security chosen for the next save into the write options; true
// when the save must be a full one. Frees that choice with the document.
bool ApplySaveSecurity(PDDoc doc, pdf_write_options* opts);
void ReleaseSaveSecurity(PDDoc doc);

// Frees every page record of a closing document.
void ReleaseAllPages(PDDoc doc);

// Frees the fonts made from a closing document's font dictionaries.
void ReleaseDocumentFonts(PDDoc doc);

// What a layer above keeps of a document (the application: its view) goes
// as the document closes: that layer sets the hook once, and PDDocClose
// calls it first, so the document layer never calls up into it.
using DocumentClosingHook = void (*)(PDDoc doc);
void SetDocumentClosingHook(DocumentClosingHook hook);
void DocumentClosing(PDDoc doc);

}  // namespace host
