// Running the host program in its command mode the way a script does (the
// environment variables alone, under a timeout) and reading what the run
// left: its log file, its outputs.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace commandmode {

constexpr int kDone = 0, kNothingRan = 3, kFailed = 4, kHostError = 5;

// A PDF whose pages carry the given words, one a page, made by reportlab.
std::string MakeWordsPdf(const std::string& path, const std::vector<std::string>& words);

// A settings file of the given entries.
std::string Settings(const std::string& entries);

// A split profile that puts every page into a part of its own in `folder`;
// with `overwrite`, whether the parts replace files standing under their
// names (without it the profile leaves that to the default).
std::string SplitEveryPageSettings(const std::string& folder, std::optional<bool> overwrite = std::nullopt);

// A settings file whose watch-folder job runs at once over `in`, writes to
// `out`, moves what it took to `ok` or `bad` and reports to `report`.
std::string WatchFolderSettings(const std::string& in, const std::string& out, const std::string& ok,
                                const std::string& bad, const std::string& report);

// The names in a folder, sorted.
std::vector<std::string> Files(const std::string& folder);

std::string Text(const std::string& pdf);
bool QpdfCheck(const std::string& pdf);
// The page count pdfinfo reads, -1 when it reads none.
int Pages(const std::string& pdf);

// The lines of a log file without their time stamps; the stamps, the line
// ends and the byte-order mark at the start are checked on the way, and the
// marks are counted into `boms`.
std::vector<std::string> LogLines(const std::string& path, int* boms = nullptr);

// The fenced blocks of a page of docs/ whose fence names `kind` ("sh",
// "json"; "" for a plain fence), in order.
std::vector<std::string> Blocks(const std::string& page, const std::string& kind);

// The text with every `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to);

bool Has(const std::vector<std::string>& lines, const std::string& line);
std::string Joined(const std::vector<std::string>& lines);

// The host program armed for the command mode ("FOLINAR_BAT_ENABLE=1") with
// the variables given and no others of ours, its user folders in `home`
// (documents in home/Documents), ended at the tests' wait limit; a run that
// had to be ended fails the test.
testsupport::CommandResult RunFolinar(const std::string& home, const std::vector<std::string>& variables);

// The host program with these arguments, the answers written to
// `answersFile`, and --quit; its user folders in `home`, ended at the tests'
// wait limit (a run that had to be ended fails the test).
testsupport::CommandResult RunHostAnswered(const std::string& home, std::vector<std::string> args,
                                           const std::string& answersFile, const std::string& answers);

// The runs (each its variables for RunFolinar) started together, each in a
// home of its own under `dir` (homeN), each waited for before this returns.
std::vector<testsupport::CommandResult> RunAtOnce(const testsupport::TempDir& dir,
                                                  const std::vector<std::vector<std::string>>& runs);

// The values of the log lines that start with the label, in order.
std::vector<std::string> Values(const std::vector<std::string>& lines, const std::string& label);

// A file system that stamps whole seconds, as FAT on removable drives,
// older ext4 images and some network mounts do: an ext4 image with inodes
// of 128 bytes, loop-mounted for the life of the object (CI runs as root),
// then unmounted and removed. failure() says why there is none (empty
// when it is mounted): a test that needs it fails with that, it never
// passes without it.
class WholeSecondMount {
 public:
  WholeSecondMount();
  ~WholeSecondMount();
  WholeSecondMount(const WholeSecondMount&) = delete;
  WholeSecondMount& operator=(const WholeSecondMount&) = delete;
  const std::string& path() const { return m_mounted; }
  const std::string& failure() const { return m_failure; }

 private:
  testsupport::TempDir m_dir;
  std::string m_mounted, m_failure;
};

}  // namespace commandmode
