// The host's batch-command framework as the host's own code sees it: the
// handlers of the host's own commands, and what commands reported.
#pragma once
#include <string>
#include <vector>

#include "core/HostImpl.h"

namespace host {

// The handler records of the host's own commands.
AVCommandHandlerRec JavaScriptCommandHandler();
AVCommandHandlerRec PaperCaptureCommandHandler();
AVCommandHandlerRec ReduceFileSizeCommandHandler();
AVCommandHandlerRec WaterBackCommandHandler();
AVCommandHandlerRec SaveFilesCommandHandler();

// The most work steps one execution of a command may take; a command still
// working after them is cancelled and ends in error. A step count, not a
// time: the host's own commands take a step per page at most, and a bound
// in steps ends a stuck command at once whatever the machine's speed.
constexpr long kMaxCommandSteps = 1000000;

// Sends an error report through the command's report procedure: kept as
// the command's last report and written to the host's log.
void ReportCommandError(AVCommand cmd, ASErrorCode code, const std::string& message);

// The names of the registered command handlers, in the order they were
// first registered (the host's own first).
std::vector<std::string> CommandHandlerNames();

// The last report a command received ("" when none), for logs and tests.
std::string LastCommandReport(AVCommand cmd);

// At the program's end, while the plug-ins that registered them are still
// loaded: destroys the global commands (with their cabinets), which no one
// else gives back.
void DestroyGlobalCommands();

}  // namespace host
