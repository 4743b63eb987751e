#include "common/SettingsWrites.h"

#include <string>
#include <system_error>

#include "common/ActivityLog.h"
#include "common/PIMain.h"
#include "common/SystemUtils.h"
#include "win/Profile.h"

namespace {

// The command mode's statuses (docs/command-line.md): a file or an
// operation that failed, and a host error, which stays the worse.
constexpr ASInt32 kCommandModeFailed = 4;
constexpr ASInt32 kCommandModeHostError = 5;

}  // namespace

void ReportSettingsNotWritten(const CStringW& where) {
  CStringW text;
  text.Format(u"Settings could not be written to %s; the changes are not kept.", where.GetString());
  try {
    LogLine(text);
  } catch (const std::system_error&) {
    // The log may sit on the same full disk: the alert still says it.
  }
  AlertNote(text);
  const ASInt32 commandMode = CommandModeExitStatus();
  if (commandMode < 0) MarkOperationFailed();
  else if (commandMode != kCommandModeHostError) SetCommandModeExitStatus(kCommandModeFailed);
}

bool CheckProfileWrites() {
  const std::string failure = win::TakeProfileWriteFailure();
  if (failure.empty()) return true;
  // The platform says which file and why in its own narrow (UTF-8) text.
  ReportSettingsNotWritten(ToWide(CStringA(failure.c_str())));
  return false;
}
