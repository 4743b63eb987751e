// Host errors, exception frames and error texts.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "FileSys.h"
#include "HostCore.h"
#include "HostImpl.h"

namespace {

// An entry on the calling thread's stack of exception frames, pushed and popped through the
// functions below. Raise hands the pointer back to restore together with the error code, and this
// code neither dereferences nor frees it. A null restore is allowed and is skipped.
struct Frame {
  void* frame;
  ASRestoreFrameProc restore;
};

// The last raised code outlives its frame: popping does not reset it, and it is 0 until the
// thread's first raise.
struct ErrorState {
  std::vector<Frame> frames;
  ASErrorCode current = 0;
};

// Each thread has its own state, so pushing, raising and reading the code must happen on the same
// thread.
ErrorState& State() {
  static thread_local ErrorState state;
  return state;
}

// One table serves all threads, and the lock guards both the map and the counter.
struct ErrorTexts {
  std::mutex lock;
  std::map<ASErrorCode, std::string> texts{
      {genErrGeneral, "An internal error occurred."},
      {genErrNoMemory, "Out of memory."},
      {genErrBadParm, "Bad parameter."},
      {genErrBadUnlock, "Bad unlock."},
      {genErrResourceLoadFailed, "A resource could not be loaded."},
      {genErrCancelled, "The operation was cancelled."},
      {genErrMethodNotImplemented, "This operation is not available."},
      {genErrNoTable, "A function table is not available."},
      {fileErrGeneral, "A file error occurred."},
      {fileErrNotFound, "The file could not be found."},
      {fileErrIO, "An input/output error occurred."},
      {fileErrRead, "The file could not be read."},
      {fileErrWrite, "The file could not be written."},
      {fileErrPermission, "Permission denied."},
      {fileErrExists, "The file already exists."},
      {fileErrBadPath, "The path is not valid."},
      {fileErrTooManyOpen, "Too many files are open."},
      {fileErrBadFile, "The file is damaged or has an unexpected format."},
      {fileErrIsFolder, "The path names a folder, not a file."},
      {fileErrNotRegular, "The path names a FIFO, a socket or a device, not a regular file."},
      {pdErrGeneral, "The document could not be processed."},
      {pdErrBadFile, "The file is damaged and could not be repaired."},
      {pdErrNeedPassword, "The document is protected by a password."},
      {pdErrBadPassword, "The password is not correct."},
      {pdErrNotPDF, "The file is not a PDF document."},
      {pdErrCantSave, "The document could not be saved."},
      {pdErrBadPageNumber, "The page number is out of range."},
      {pdErrOpNotPermitted, "This operation is not permitted by the document's security."},
      {pdErrWasRepaired, "The document was damaged and has been repaired."},
      {pdErrUnsupportedSecurity, "The document's security method is not supported."},
      {pdErrNoCatalog, "The file is damaged: it has no document catalog with a page tree."},
      {pdErrNoPages, "The file is damaged: its repair found not one page that could be read."},
      {pdErrPageTreeTooLarge,
       "The file is refused: its page tree lists its pages more often than a file of its size may make the program "
       "copy."},
      {cosErrGeneral, "A PDF object error occurred."},
      {cosErrBadType, "A PDF object has the wrong type."},
      {cosErrNotFound, "A PDF object was not found."},
      {cosSynErrGeneral, "A syntax error was found in the PDF file."},
      {pdModelErrGeneral, "A document model error occurred."},
      {pdModelErrBadObject, "A document object is not valid."},
      {pdPageErrGeneral, "A page error occurred."},
      {pdfEditErrGeneral, "The page content could not be processed."},
      {avErrGeneral, "An application error occurred."},
  };
  // Advances with each registration, so registering the same string twice uses two different
  // numbers.
  ASUns32 nextExtensionError = 1;
};

// Built on first use, which C++ makes thread-safe, so callers don't depend on the initialization
// order of globals.
ErrorTexts& Texts() {
  static ErrorTexts texts;
  return texts;
}

}  // namespace

namespace host {

// Calls the innermost frame alone and leaves it on the stack; removing it is up to
// ASPopExceptionFrame.
void Raise(ASErrorCode code) {
  ErrorState& s = State();
  // Stored before restore runs, so ASGetExceptionErrorCode already gives the new code there and in
  // any later handler.
  s.current = code;
  // The innermost frame learns which error unwinds it, as the plug-in's
  // restore procedure expects; the unwinding itself is a C++ exception.
  if (!s.frames.empty() && s.frames.back().restore) s.frames.back().restore(s.frames.back().frame, code);
  throw ASHostError{code};
}

// Returns an empty string for a code without a text, which ASGetErrorString relies on to choose
// its generic wording. The result is a copy, made while the lock is still held.
std::string ErrorText(ASErrorCode code) {
  // The system's reason, said where the user reads why a save failed.
  if (ErrGetSystem(code) == kFileWriteErrorSystem && ErrGetCode(code) != 0)
    return "The file could not be written: " + std::string(std::strerror(static_cast<int>(ErrGetCode(code)))) + ".";
  // A write error whose code part is 0 carries no system reason and is looked up here like the
  // rest.
  ErrorTexts& t = Texts();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.texts.find(code);
  return it == t.texts.end() ? std::string() : it->second;
}

int ExceptionFrameDepth() { return static_cast<int>(State().frames.size()); }

}  // namespace host

namespace hostimpl {

void ASRaise(ASErrorCode error) { host::Raise(error); }

void ASPushExceptionFrame(void* frame, ASRestoreFrameProc restoreFunc) {
  State().frames.push_back(Frame{frame, restoreFunc});
}

// Popping an empty stack does nothing.
void ASPopExceptionFrame(void) {
  ErrorState& s = State();
  if (!s.frames.empty()) s.frames.pop_back();
}

ASErrorCode ASGetExceptionErrorCode(void) { return State().current; }

// The text is copied, so the caller may release its string afterwards. A null string is stored as
// an empty text.
ASErrorCode ASRegisterErrorString(ASInt32 severity, const char* errorString) {
  ErrorTexts& t = Texts();
  std::lock_guard<std::mutex> guard(t.lock);
  ASErrorCode code = ErrBuildCode(severity, ErrSysXtn, t.nextExtensionError++);
  t.texts[code] = errorString ? errorString : "";
  return code;
}

// Code 0 without a text yields an empty string, while other codes without one show their
// hexadecimal value. A null or zero-length buffer is returned untouched.
char* ASGetErrorString(ASErrorCode errorCode, char* buffer, ASSize_t lenBuffer) {
  if (!buffer || lenBuffer == 0) return buffer;
  std::string text = host::ErrorText(errorCode);
  if (text.empty() && errorCode != 0) {
    char generic[64];
    snprintf(generic, sizeof generic, "Error code 0x%08X.", static_cast<unsigned>(errorCode));
    text = generic;
  }
  // Cut at a character boundary so a truncated text stays valid UTF-8.
  size_t n = text.size();
  // The length includes the closing zero, so a text of exactly that size is cut too: the 14 bytes
  // of "Out of memory." in a 14-byte buffer give n = 13 and lose the full stop. If the first
  // dropped byte continues a character, n moves back to that character's lead byte and the whole
  // character goes.
  if (n >= lenBuffer) {
    n = lenBuffer - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return buffer;
}

}  // namespace hostimpl
