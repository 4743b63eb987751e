// The host's batch commands and its file converters, as the plug-in's
// interface declares them.
#pragma once
#include "ASTypes.h"
#include "AVTypes.h"
#include "PDETypes.h"
#include "PDTypes.h"

// ---- batch commands ----------------------------------------------------------

typedef struct _t_AVCommandRec* AVCommand;

// Where a command stands. The numbering is the host's own.
typedef ASInt32 AVCommandStatus;
enum { kAVCommandReady = 0, kAVCommandWorking = 1, kAVCommandDone = 2, kAVCommandCanceled = 3, kAVCommandInError = 4 };

// How much user interface a command may show ("UIPolicy" of its
// configuration cabinet). The headless host never shows any.
typedef ASInt32 AVCommandUIPolicy;
enum {
  kAVCommandUIInteractive = 0,
  kAVCommandUISemiInteractive = 1,
  kAVCommandUIErrorsOnly = 2,
  kAVCommandUISilent = 3
};

// Reports a command sends while it works (errors, warnings).
typedef ASInt32 ASReportType;
enum { kASReportNote = 0, kASReportWarning = 1, kASReportError = 2 };
typedef void (*ASReportProc)(ASReportType reportType, ASErrorCode errorCode, ASText message, ASText replacementText,
                             ASText moreInfo, void* reportProcData);

typedef ASBool (*AVCmdHandlerInitProc)(ASAtom handlerName);
typedef void (*AVCmdHandlerTermProc)(ASAtom handlerName);
typedef void (*AVCmdHandlerRegisterCommandsProc)(ASAtom handlerName);
typedef void (*AVCommandCreatedProc)(AVCommand cmd);
typedef void (*AVCommandDestroyProc)(AVCommand cmd);
typedef AVCommandStatus (*AVCommandSetProc)(AVCommand cmd, ASCab cab);
typedef void (*AVCommandGetProc)(AVCommand cmd, ASCab cab);
typedef AVCommandStatus (*AVCommandShowDialogProc)(AVCommand cmd);
typedef AVCommandStatus (*AVCommandWorkProc)(AVCommand cmd);
typedef AVCommandStatus (*AVCommandCancelProc)(AVCommand cmd);
typedef AVCommandStatus (*AVCommandResetProc)(AVCommand cmd);
typedef ASBool (*AVCommandPreflightSequenceProc)(AVCommand cmd);
typedef ASBool (*AVCommandPreflightFileProc)(AVCommand cmd, PDDoc doc);
typedef ASBool (*AVCommandPostflightFileProc)(AVCommand cmd, PDDoc doc);
typedef void (*AVCommandPostflightSequenceProc)(AVCommand cmd);

// The procedures behind every command of one name; 144 bytes, size first.
// Entries left null take the host's default behaviour.
typedef struct _t_AVCommandHandlerRec {
  ASSize_t size;
  AVCmdHandlerInitProc Initialize;
  AVCmdHandlerTermProc Terminate;
  AVCmdHandlerRegisterCommandsProc RegisterCommands;
  AVCommandCreatedProc Created;
  AVCommandDestroyProc Destroy;
  AVCommandSetProc SetParams;
  AVCommandGetProc GetParams;
  AVCommandGetProc GetProps;
  AVCommandShowDialogProc ShowDialog;
  AVCommandWorkProc Work;
  AVCommandCancelProc Cancel;
  AVCommandResetProc Reset;
  AVCommandPreflightSequenceProc PreflightSequence;
  AVCommandPreflightFileProc PreflightFile;
  AVCommandPostflightFileProc PostflightFile;
  AVCommandPostflightSequenceProc PostflightSequence;
  void* reserved;
} AVCommandHandlerRec, *AVCommandHandler;

// ---- file converters -----------------------------------------------------------

typedef ASInt32 AVConversionStatus;
enum {
  kAVConversionFailed = 0,
  kAVConversionSuccess = 1,
  kAVConversionCancelled = 2,
  kAVConversionSuccessAsync = 3,
  kAVConversionAsyncQueued = 4
};

typedef ASUns32 AVConversionFlags;
#define kAVConversionNoFlags ((AVConversionFlags)0)

typedef void* AVConversionEnumProcData;

// Progress, cancel and report procedures a conversion may call; all may be
// null.
typedef struct _t_AVStatusMonitorProcsRec {
  ASSize_t size;
  ProgressMonitor progMon;
  void* progMonClientData;
  CancelProc cancelProc;
  void* cancelProcClientData;
  ASReportProc reportProc;
  void* reportProcClientData;
} AVStatusMonitorProcsRec, *AVStatusMonitorProcs;

// One converter to PDF, as the host publishes it.
typedef struct _t_AVConversionToPDFHandlerRec {
  ASSize_t size;
  AVFileFilterRec convFilter;
  char uniqueID[256];
  ASBool canDoSync;
  ASInt32 preferredConverterPriority;
  void* clientData;
} AVConversionToPDFHandlerRec, *AVConversionToPDFHandler;

// One converter from PDF to another format.
typedef struct _t_AVConversionFromPDFHandlerRec {
  ASSize_t size;
  AVFileFilterRec convFilter;
  char uniqueID[256];
  ASBool canDoSync;
  ASInt32 preferredConverterPriority;
  void* clientData;
} AVConversionFromPDFHandlerRec, *AVConversionFromPDFHandler;

// Enumeration procedures: true to go on, false to stop.
typedef ASBool (*AVConversionToPDFEnumProc)(AVConversionToPDFHandler handler, AVConversionEnumProcData data);
typedef ASBool (*AVConversionFromPDFEnumProc)(AVConversionFromPDFHandler handler, AVConversionEnumProcData data);
