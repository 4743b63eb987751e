// Alerts and questions.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "av/HostApp.h"
#include "av/ProgressLine.h"
#include "base/CString.h"
#include "core/HostImpl.h"
#include "win/FsPath.h"
#include "win/Responder.h"
#include "win/Unicode.h"

namespace {

std::vector<std::string>& Shown() {
  static std::vector<std::string> shown;
  return shown;
}

}  // namespace

namespace host {

const std::vector<std::string>& AlertsShown() { return Shown(); }
void ClearAlertsShown() { Shown().clear(); }

}  // namespace host

namespace hostimpl {

// Nobody sits at this host: an alert is printed and logged, never waited on.
void AVAlertNote(const char* msg) {
  std::string text = msg ? msg : "";
  Shown().push_back(text);
  host::ClearProgressLine();
  std::fprintf(stderr, "folinar: alert: %s\n", host::EscapeLinesForTerminal(text).c_str());
  host::HostLog("alert: " + text);
}

// Questions go to the scripted responder (answers from `--answers FILE` or
// a test); one nobody answered is answered "No", and said so in the log.
ASBool AVAlertConfirm(const char* msg) {
  std::string text = msg ? msg : "";
  Shown().push_back(text);
  size_t pending = win::responder::PendingAnswers();
  int button = win::responder::ShowMessageBox(nullptr, FromUtf8(text), u"Folinar", MB_YESNO | MB_ICONQUESTION);
  bool answered = win::responder::PendingAnswers() < pending;
  bool yes = button == IDYES;
  // The responder's log line (printed and logged by the program) says what
  // was asked and answered; the host log says it in its own words too.
  if (answered) host::HostLog(std::string("question answered ") + (yes ? "Yes" : "No") + ": " + text);
  else host::HostLog("question answered No for lack of an answer: " + text);
  return yes;
}

}  // namespace hostimpl
