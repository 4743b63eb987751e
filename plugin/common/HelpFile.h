// The plug-in's help: one HTML file per topic beside the plug-in's module,
// opened with the shell. A topic whose file is missing is logged, so a
// person who pressed "Help..." in a build without the help files learns why
// nothing opened.
#pragma once

#include "mfc/CString.h"

// Opens the topic ("UsingPatterns.htm"); an empty topic opens the table of
// contents. False when the file is missing or the shell could not open it.
bool OpenHelpTopic(const char* topic);
// The file a topic is kept in.
CString HelpTopicPath(const char* topic);
