// Scripts that hand the user's own shell commands the files an operation
// made: "_batch.sh" in the documents folder with the operation's values
// exported, the commands, and a last line with which the script removes
// itself. The split's post-processing and the rename's post-rename script
// both write through here.
#pragma once

#include <string>

#include "base/CString.h"

// "export NAME='value'\n": the value in single quotes, where nothing is
// special but the quote itself, written '\''. A line break, "$(...)" or a
// backquote in the value stay plain data.
std::string ShellExportLine(const std::string& name, const std::string& value);

// Creates the script exclusively under the first free name of "_batch.sh",
// "_batch_1.sh", "_batch_2.sh", ... (a name is taken by creating it, never
// by looking first), mode 0700, and writes "#!/bin/sh", the exports, the
// commands (CR LF as LF) and "rm -f -- "$0"" on a line of its own. Then
// starts "/bin/sh PATH" detached, without waiting, its output going to the
// host's log. False when there is no documents folder or the script cannot
// be written or started. scriptPath receives the script's path.
bool RunShellScript(const std::string& exports, const std::string& commands, CStringW* scriptPath = nullptr);
