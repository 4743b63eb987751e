// The two ways a file without a name is given its name, told apart for the
// tests of both: a process the kernel lets link a descriptor itself (one
// with CAP_DAC_READ_SEARCH, as root in CI; since Linux 6.10 also one that
// opened the file under its present credentials) takes the first, a
// process refused it the second, so a test run by one user would otherwise
// only ever see one of them. Nothing in the program asks it.
#pragma once

enum class UnnamedLinkRoad {
  Descriptor,  // linkat(AT_EMPTY_PATH)
  ProcEntry,   // the descriptor's entry under /proc/self/fd, allowed to all
};

// The way this process's next link of a file without a name tries first.
UnnamedLinkRoad NextUnnamedLinkRoad();
