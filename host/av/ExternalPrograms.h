// Programs the host runs for some conversions and commands (LibreOffice,
// tesseract): found on the search path at run time, started with an
// argument vector (never through a shell) and stopped when they overrun.
#pragma once
#include <string>
#include <vector>

namespace host {

// The program's path on $PATH, or "" when it is not installed.
std::string FindProgram(const char* name);

// Runs the program (args[0]) with its output discarded; true when it ended
// by itself with exit status 0 within the time limit. An overrunning
// program is killed with its whole process group.
bool RunProgram(std::vector<std::string> args, int seconds);

// A new private folder under $TMPDIR (or /tmp); raises when it cannot be made.
std::string MakeTempFolder(const char* prefix);

// Removes the folder and everything in it.
void RemoveTree(const std::string& dir);

}  // namespace host
