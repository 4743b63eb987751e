// Running the plug-in's own batch commands on real files: parameters from
// settings files written by hand, the work on a document, the properties
// and description the host reads, and what pdfinfo and pdftotext read from
// the outputs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../split/SplitDialogTestSupport.h"
#include "BatchTestSupport.h"
#include "HostAPI.h"
#include "TestSupport.h"

namespace batchtest {

// Hands the settings file's cabinet to the command; the status answered.
AVCommandStatus SetParamsFromFile(AVCommand cmd, const std::string& path);
// Works once on the document (the command made ready first); no dialog,
// message box or alert may show meanwhile.
AVCommandStatus WorkOn(AVCommand cmd, PDDoc doc);
// Shows the command's dialog, which is answered to be cancelled: status 3,
// and the parameters as they were.
void ExpectCancelKeepsParams(AVCommand cmd);
// A property of an empty properties cabinet ("Title", "GroupTitle" ...).
std::string Property(AVCommand cmd, const char* key);
// The description lines "1", "2", "3" ("" for a missing one).
std::vector<std::string> Description(AVCommand cmd);

// A settings file of the given "entries" members (JSON text without the
// braces), written at path; answers path.
std::string WriteSettings(const std::string& path, const std::string& entries);
// JSON text of a string, with its quotes.
std::string Quoted(const std::string& text);
// The PDF files of a folder, sorted by name.
std::vector<std::string> PdfFiles(const std::string& folder);
// Page count as pdfinfo reads it; -1 when it cannot.
int PdfPages(const std::string& path);
// Text as pdftotext reads it, runs of blanks and line ends made one blank.
std::string PdfText(const std::string& path);
// Every file of a folder and its sub-folders, by relative path, with its
// bytes.
std::vector<std::pair<std::string, std::string>> FolderContents(const std::string& folder);

// The plug-in loaded with its texts, its batch commands registered as the
// init callback registers them (again for each test, so that defaults are
// built in the test's own user folders), the responder fresh.
class BatchRunTest : public splitdialogs::SplitDialogTest {
 protected:
  void SetUp() override;
};

}  // namespace batchtest
