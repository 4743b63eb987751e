// Running batch commands through the host's command framework in tests:
// a command by its host name, its document given as input (with or
// without a view), cabinets that clean up after themselves.
#pragma once
#include <memory>
#include <string>

#include "HostAPI.h"

namespace batchtest {

struct CabDeleter {
  void operator()(ASCab cab) const {
    if (cab) ASCabDestroy(cab);
  }
};
using CabPtr = std::unique_ptr<_t_ASCabinetRec, CabDeleter>;
inline CabPtr NewCab() { return CabPtr(ASCabNew()); }

struct CommandDeleter {
  void operator()(AVCommand cmd) const {
    if (cmd) AVCommandDestroy(cmd);
  }
};
using CommandPtr = std::unique_ptr<_t_AVCommandRec, CommandDeleter>;

// A new host command of that name (null when no handler has the name).
CommandPtr NewCommand(const char* hostName);

// Opens a PDF with the host (null when it does not open). A document
// opened with a view is the host's active document and is closed by
// host::CloseAllDocuments; one without is closed by the caller.
PDDoc OpenDocument(const std::string& path, bool withView);

// Gives the command the document as its input, with its view when the
// host has one.
void GiveDocument(AVCommand cmd, PDDoc doc);

// One run of a command through the framework, as a sequence runs it: a
// new command of the name, the parameters set (when given), the document
// as input, one work step. The report is the last one the command sent.
struct RunResult {
  AVCommandStatus setParams = kAVCommandReady;
  AVCommandStatus work = kAVCommandInError;
  std::string report;
};
RunResult RunOnDocument(const char* hostName, ASConstCab params, PDDoc doc);

// The command's parameters as the host reads them.
CabPtr ParamsOf(AVCommand cmd);

// The text entry under the key as UTF-8 ("" when there is none).
std::string TextEntry(ASConstCab cab, const char* key);

}  // namespace batchtest
