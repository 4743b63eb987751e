/*
 * Wraps the steps of running a host command: open a document, create the command, set its
 * parameters and inputs, work, and read back its report or parameters. Commands and cabinets are
 * held in owning pointers, so an early return releases them too.
 */
#include "BatchTestSupport.h"

#include "av/Commands.h"
#include "av/HostApp.h"
#include "core/ASTextImpl.h"

namespace batchtest {

CommandPtr NewCommand(const char* hostName) { return CommandPtr(AVCommandNew(ASAtomFromString(hostName))); }

PDDoc OpenDocument(const std::string& path, bool withView) {
  ASPathName p = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
  PDDoc doc = nullptr;
  try {
    doc = PDDocOpen(p, nullptr, nullptr, true);
  } catch (const ASHostError&) {
    doc = nullptr;
  }
  // Reached after a failed open as well, because the exception is caught above; the path is
  // released either way.
  ASFileSysReleasePath(nullptr, p);
  if (doc && withView) host::AddOpenDocument(doc);
  return doc;
}

void GiveDocument(AVCommand cmd, PDDoc doc) {
  CabPtr inputs = NewCab();
  ASCabPutPointer(inputs.get(), "PDDoc", "PDDoc", doc, nullptr);
  // The view is added only when the host has one for this document.
  if (AVDoc view = AVDocFromPDDoc(doc)) ASCabPutPointer(inputs.get(), "AVDoc", "AVDoc", view, nullptr);
  AVCommandSetInputs(cmd, inputs.get());
}

RunResult RunOnDocument(const char* hostName, ASConstCab params, PDDoc doc) {
  RunResult result;
  CommandPtr cmd = NewCommand(hostName);
  if (!cmd) {
    // The status stays at its initial kAVCommandInError, so an unknown name reads as a failed run.
    result.report = std::string("no command ") + hostName;
    return result;
  }
  if (params) {
    CabPtr copy(ASCabDup(params));
    result.setParams = AVCommandSetParams(cmd.get(), copy.get());
  }
  if (doc) GiveDocument(cmd.get(), doc);
  result.work = AVCommandWork(cmd.get());
  result.report = host::LastCommandReport(cmd.get());
  return result;
}

CabPtr ParamsOf(AVCommand cmd) {
  CabPtr params = NewCab();
  AVCommandGetParams(cmd, params.get());
  return params;
}

std::string TextEntry(ASConstCab cab, const char* key) {
  ASText text = ASCabGetText(cab, key);
  return text ? host::TextToUtf8(text) : "";
}

}  // namespace batchtest
