// The plug-in's help: one manual beside the module, opened by the
// application object at its contents or at a topic's section.
#pragma once

// Opens the topic ("UsingPatterns.htm" is the manual's section
// "UsingPatterns"); an empty topic opens the contents. A missing manual is
// reported naming it. False when nothing could be opened.
bool OpenHelpTopic(const char* topic);
