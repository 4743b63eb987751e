// The host's "JavaScript" command: the document script of its parameters
// ("ScriptCode", named by "ScriptName") run on the command's document,
// within "TimeLimit" seconds when that is above 0. A failing script ends
// the command in error, with the message reported.
#include <string>

#include "av/Commands.h"
#include "av/DocScript.h"
#include "core/ASTextImpl.h"
#include "pd/Engine.h"

namespace {

using namespace hostimpl;

AVCommandStatus JavaScriptWork(AVCommand cmd) {
  PDDoc doc = AVCommandGetPDDoc(cmd);
  if (!doc || !doc->doc) {
    host::ReportCommandError(cmd, genErrBadParm, "The command was given no document.");
    return kAVCommandInError;
  }
  std::string code, name = "script";
  int timeLimit = 0;
  if (ASCab params = AVCommandGetCab(cmd, "Params")) {
    if (ASCabGetType(params, "ScriptCode") == kASValueText) code = host::TextToUtf8(ASCabGetText(params, "ScriptCode"));
    else if (const char* s = ASCabGetString(params, "ScriptCode")) code = s;
    if (ASCabGetType(params, "ScriptName") == kASValueText) {
      std::string given = host::TextToUtf8(ASCabGetText(params, "ScriptName"));
      if (!given.empty()) name = given;
    }
    timeLimit = ASCabGetInt(params, "TimeLimit", 0);
  }
  host::DocScriptOutcome outcome = host::RunDocumentScript(doc, name, code, timeLimit);
  if (!outcome.ok) {
    host::ReportCommandError(cmd, outcome.code, outcome.error);
    return kAVCommandInError;
  }
  return kAVCommandDone;
}

}  // namespace

namespace host {

AVCommandHandlerRec JavaScriptCommandHandler() {
  AVCommandHandlerRec rec{};
  rec.size = sizeof rec;
  rec.Work = JavaScriptWork;
  return rec;
}

}  // namespace host
