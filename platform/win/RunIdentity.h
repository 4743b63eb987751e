// Whose a hidden file is, and whether its owner still runs. Marks, part
// files, part folders, the save journal and the watch folder's locks all
// say whose they are with this identity, and all judge an owner alive by
// the one rule here: a folder may be shared with another machine or a
// container, whose process ids mean nothing here.
#pragma once

#include <string>
#include <string_view>

struct RunIdentity {
  // A digest of the installation's machine id, the host name and the
  // process-id namespace: the same for every process whose ids this
  // process can look up, boot after boot.
  std::string machine;
  // A digest of the boot id: a run of this machine under another boot has
  // ended, whatever its process id now names.
  std::string boot;
  long pid = 0;
  // The process's start, in clock ticks after the boot: a process id used
  // again later names another process.
  unsigned long long startTicks = 0;

  // The identity as one token "MACHINE-BOOT-PID-START" (for a link's
  // target, a file or folder name, a journal or lock line), the machine 12
  // hex digits, the boot 8.
  std::string Text() const;
  // False when the text is no identity of this form.
  static bool Parse(std::string_view text, RunIdentity& identity);
  bool operator==(const RunIdentity&) const = default;
};

// This process's identity (read again in a forked child).
const RunIdentity& ThisProcessIdentity();

enum class RunLiveness {
  Alive,    // this process, or a process of this machine and boot that runs
  Dead,     // of this machine, and no longer running (or of an earlier boot): what it left may go
  Foreign,  // another machine's or namespace's: never removed
  Unknown,  // cannot be judged (no /proc, no permission, a /proc of another namespace): never removed
};
RunLiveness JudgeRun(const RunIdentity& identity);
