// Host errors and exception frames.
//
// A host error is a C++ exception carrying the error code. The frame macros
// keep the plug-in's shape (open a frame, run host calls, close the frame
// before handling the error) over try/catch, so destructors run; nothing
// ever longjmps across C++ code.
#pragma once
#include "ASTypes.h"

// Error codes: severity in the top four bits, the raising system in the
// next twelve, the error number in the low sixteen. Codes of severity 0 are
// silent: they are never shown to the user.
#define ErrBuildCode(severity, sys, err) \
  ((ASErrorCode)((((ASUns32)(severity)) << 28) | (((ASUns32)(sys)) << 16) | ((ASUns32)(err)&0xFFFF)))
#define ErrGetSeverity(code) ((((ASUns32)(code)) >> 28) & 0xF)
#define ErrGetSystem(code) ((((ASUns32)(code)) >> 16) & 0xFFF)
#define ErrGetCode(code) (((ASUns32)(code)) & 0xFFFF)

#define ErrNoError 0
#define ErrSilent 0
#define ErrWarning 1
#define ErrSuppressable 2
#define ErrAlways 3

#define ErrSysNone 0
#define ErrSysCos 1
#define ErrSysCosSyntax 2
#define ErrSysPDDoc 3
#define ErrSysPDPage 4
#define ErrSysPDModel 5
#define ErrSysAcrobatSupport 6
#define ErrSysPDFEdit 7
#define ErrSysXtn 8
#define ErrSysMDSystem 9
#define ErrSysAV 10
#define ErrSysPDSEdit 11

enum {
  genErrNoError = 0,
  genErrGeneral = ErrBuildCode(ErrAlways, ErrSysNone, 1),
  genErrNoMemory = ErrBuildCode(ErrAlways, ErrSysNone, 2),
  genErrBadParm = ErrBuildCode(ErrAlways, ErrSysNone, 3),
  genErrBadUnlock = ErrBuildCode(ErrAlways, ErrSysNone, 4),
  genErrResourceLoadFailed = ErrBuildCode(ErrAlways, ErrSysNone, 5),
  genErrCancelled = ErrBuildCode(ErrSilent, ErrSysNone, 6),
  genErrMethodNotImplemented = ErrBuildCode(ErrAlways, ErrSysNone, 7),
  genErrNoTable = ErrBuildCode(ErrAlways, ErrSysNone, 8),

  fileErrGeneral = ErrBuildCode(ErrAlways, ErrSysMDSystem, 1),
  fileErrNotFound = ErrBuildCode(ErrAlways, ErrSysMDSystem, 2),
  fileErrIO = ErrBuildCode(ErrAlways, ErrSysMDSystem, 3),
  fileErrRead = ErrBuildCode(ErrAlways, ErrSysMDSystem, 4),
  fileErrWrite = ErrBuildCode(ErrAlways, ErrSysMDSystem, 5),
  fileErrPermission = ErrBuildCode(ErrAlways, ErrSysMDSystem, 6),
  fileErrExists = ErrBuildCode(ErrAlways, ErrSysMDSystem, 7),
  fileErrBadPath = ErrBuildCode(ErrAlways, ErrSysMDSystem, 8),
  fileErrTooManyOpen = ErrBuildCode(ErrAlways, ErrSysMDSystem, 9),
  fileErrBadFile = ErrBuildCode(ErrAlways, ErrSysMDSystem, 10),
  fileErrIsFolder = ErrBuildCode(ErrAlways, ErrSysMDSystem, 11),
  fileErrNotRegular = ErrBuildCode(ErrAlways, ErrSysMDSystem, 12),

  pdErrGeneral = ErrBuildCode(ErrAlways, ErrSysPDDoc, 1),
  pdErrBadFile = ErrBuildCode(ErrAlways, ErrSysPDDoc, 2),
  pdErrNeedPassword = ErrBuildCode(ErrAlways, ErrSysPDDoc, 3),
  pdErrBadPassword = ErrBuildCode(ErrAlways, ErrSysPDDoc, 4),
  pdErrNotPDF = ErrBuildCode(ErrAlways, ErrSysPDDoc, 5),
  pdErrCantSave = ErrBuildCode(ErrAlways, ErrSysPDDoc, 6),
  pdErrBadPageNumber = ErrBuildCode(ErrAlways, ErrSysPDDoc, 7),
  pdErrOpNotPermitted = ErrBuildCode(ErrAlways, ErrSysPDDoc, 8),
  pdErrWasRepaired = ErrBuildCode(ErrWarning, ErrSysPDDoc, 9),
  pdErrUnsupportedSecurity = ErrBuildCode(ErrAlways, ErrSysPDDoc, 10),
  // A file, repaired or not, with no catalog that holds a page tree, or
  // not one page that could be read.
  pdErrNoCatalog = ErrBuildCode(ErrAlways, ErrSysPDDoc, 11),
  pdErrNoPages = ErrBuildCode(ErrAlways, ErrSysPDDoc, 12),
  // A page tree that lists its pages so often that reading it would build
  // more than a file of its size may make.
  pdErrPageTreeTooLarge = ErrBuildCode(ErrAlways, ErrSysPDDoc, 16),

  cosErrGeneral = ErrBuildCode(ErrAlways, ErrSysCos, 1),
  cosErrBadType = ErrBuildCode(ErrAlways, ErrSysCos, 2),
  cosErrNotFound = ErrBuildCode(ErrAlways, ErrSysCos, 3),
  cosSynErrGeneral = ErrBuildCode(ErrAlways, ErrSysCosSyntax, 1),

  pdModelErrGeneral = ErrBuildCode(ErrAlways, ErrSysPDModel, 1),
  pdModelErrBadObject = ErrBuildCode(ErrAlways, ErrSysPDModel, 2),
  pdPageErrGeneral = ErrBuildCode(ErrAlways, ErrSysPDPage, 1),
  pdfEditErrGeneral = ErrBuildCode(ErrAlways, ErrSysPDFEdit, 1),
  avErrGeneral = ErrBuildCode(ErrAlways, ErrSysAV, 1)
};

// What ASRaise throws. It carries nothing but the code: the text comes from
// ASGetErrorString.
struct ASHostError {
  ASErrorCode code;
};

// The plug-in's restore procedure receives the frame it pushed and the code
// of the error that unwinds it.
typedef void (*ASRestoreFrameProc)(void* frame, ASErrorCode error);

// One exception frame as the plug-in keeps it. The first member is the
// record the host sees through push and pop; the rest is bookkeeping that
// lets a frame be closed exactly once on every path out of it.
void ASFramePush(void* frame);
void ASFramePop(void* frame);

class ASExceptionFrame {
 public:
  ASExceptionFrame() { ASFramePush(this); }
  ~ASExceptionFrame() { Close(); }
  ASExceptionFrame(const ASExceptionFrame&) = delete;
  ASExceptionFrame& operator=(const ASExceptionFrame&) = delete;
  void Close() {
    if (open_) {
      open_ = false;
      ASFramePop(this);
    }
  }
  void Caught(ASErrorCode code) {
    Close();
    error_ = code;
  }
  ASErrorCode error_ = 0;

 private:
  bool open_ = true;
};

// The code of the host error being handled; called only inside a handler
// of one, so it names no variable that a nested handler would hide.
inline ASErrorCode ASCaughtErrorCode() {
  try {
    throw;
  } catch (const ASHostError& error) {
    return error.code;
  }
}

// Frames nest (a DURING inside another, or inside a HANDLER): the inner
// frame hides the outer one on purpose, so ERRORCODE always means the
// innermost frame.
#define DURING                                                                                               \
  {                                                                                                          \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wshadow\"") ASExceptionFrame asFrame_; \
    _Pragma("GCC diagnostic pop") try {
#define HANDLER                \
  asFrame_.Close();            \
  }                            \
  catch (const ASHostError&) { \
    asFrame_.Caught(ASCaughtErrorCode());
#define END_HANDLER \
  }                 \
  }
#define ERRORCODE (asFrame_.error_)
#define E_RETURN(x) return (x)
#define E_RTRN_VOID return
#define RERAISE() ASRaise(ERRORCODE)
