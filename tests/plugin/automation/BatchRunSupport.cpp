/*
 * Drives a batch command step by step and reads back what it left: parameters go in from a
 * settings file, a document goes in as input, and results come out as cabinet entries or through
 * outside PDF tools. Several helpers check as they go with non-fatal expectations and still return
 * a value, so a test carries on after a failed check. The listings are sorted, so tests can
 * compare them directly.
 */
#include "BatchRunSupport.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "automation/BatchCommands.h"
#include "common/CabinetAccess.h"
#include "win/Responder.h"

namespace batchtest {

AVCommandStatus SetParamsFromFile(AVCommand cmd, const std::string& path) {
  CabPtr cab(ReadCabFromFile(ToWide(path.c_str())));
  EXPECT_NE(cab, nullptr) << path;
  // The expectation above only records the failure and does not leave the function, so a null
  // cabinet has to be turned away here.
  if (!cab) return kAVCommandInError;
  return AVCommandSetParams(cmd, cab.get());
}

AVCommandStatus WorkOn(AVCommand cmd, PDDoc doc) {
  GiveDocument(cmd, doc);
  AVCommandReset(cmd);
  splitdialogs::ClearShown();
  AVCommandStatus status = AVCommandWork(cmd);
  // Nobody watches a batch run: nothing may wait for an answer.
  for (const std::string& line : win::responder::Log()) EXPECT_EQ(line.find(" shown"), std::string::npos) << line;
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(splitdialogs::Alerts().empty()) << splitdialogs::Alerts().front();
  return status;
}

void ExpectCancelKeepsParams(AVCommand cmd) {
  CabPtr before = ParamsOf(cmd);
  EXPECT_EQ(AVCommandShowDialog(cmd), kAVCommandCanceled);
  CabPtr after = ParamsOf(cmd);
  EXPECT_TRUE(ASCabEqual(before.get(), after.get()));
}

std::string Property(AVCommand cmd, const char* key) {
  CabPtr props = NewCab();
  AVCommandGetProps(cmd, props.get());
  return TextEntry(props.get(), key);
}

std::vector<std::string> Description(AVCommand cmd) {
  CabPtr props = NewCab();
  ASCabPutBool(props.get(), "ParamsDesc", false);  // asks for this property only
  AVCommandGetProps(cmd, props.get());
  ASCab desc = ASCabGetCab(props.get(), "ParamsDesc");
  EXPECT_NE(desc, nullptr);
  std::vector<std::string> lines;
  // The result has three places whatever the command supplies, so a command without description
  // lines compares equal to three empty strings.
  for (const char* key : {"1", "2", "3"}) lines.push_back(desc ? TextEntry(desc, key) : "");
  return lines;
}

std::string WriteSettings(const std::string& path, const std::string& entries) {
  testsupport::WriteFile(path, "{ \"FolinarCabinet\": 1, \"entries\": {" + entries + "} }\n");
  return path;
}

std::string Quoted(const std::string& text) { return nlohmann::json(text).dump(); }

std::vector<std::string> PdfFiles(const std::string& folder) {
  std::vector<std::string> files;
  // Given an error code, the iterator starts at its end when the folder cannot be opened: a
  // missing folder gives an empty list, not an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

int PdfPages(const std::string& path) {
  auto r = testsupport::Run({"pdfinfo", path});
  if (r.status != 0) return -1;
  std::istringstream in(r.out);
  // stoi skips the blanks after the six characters of the label, so "Pages:   5" gives 5.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  return -1;
}

std::string PdfText(const std::string& path) {
  auto r = testsupport::Run({"pdftotext", "-layout", path, "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text;
  std::istringstream in(r.out);
  for (std::string word; in >> word;) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::vector<std::pair<std::string, std::string>> FolderContents(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file())
      files.emplace_back(std::filesystem::relative(entry.path(), folder).string(),
                         testsupport::ReadFile(entry.path().string()));
  // Directory order is unspecified. Pairs sort by path first, so listings of equal folders come
  // out equal.
  std::sort(files.begin(), files.end());
  return files;
}

void BatchRunTest::SetUp() {
  SplitDialogTest::SetUp();
  RegisterBatchCommands();
}

}  // namespace batchtest
