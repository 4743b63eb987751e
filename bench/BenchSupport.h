// What the in-process benchmark drivers share: a clock, other programs run
// with their peak memory, work run in a child process for its own peak
// memory, and the best of several runs.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Waits for the child; wall seconds since start, its peak memory in KiB,
// -1 when it failed.
inline double WaitForChild(pid_t pid, double start, const char* what, long* peakKiB) {
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (peakKiB) *peakKiB = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench: %s failed\n", what);
    return -1;
  }
  return Now() - start;
}

// Runs a program with its output discarded; wall seconds, and the peak
// memory of the program in KiB.
inline double RunTool(const std::vector<std::string>& argv, long* peakKiB) {
  std::fflush(stdout);
  double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return WaitForChild(pid, start, argv[0].c_str(), peakKiB);
}

// Runs the work in a child process, so that its peak memory is its own;
// the work answers whether it succeeded.
template <class F>
double RunInChild(const char* what, long* peakKiB, F&& work) {
  std::fflush(stdout);
  double start = Now();
  pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  return WaitForChild(pid, start, what, peakKiB);
}

inline long SelfPeakKiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

template <class F>
double Best(int runs, F&& f) {
  double best = -1;
  for (int i = 0; i < runs; ++i) {
    double t = f();
    if (t >= 0 && (best < 0 || t < best)) best = t;
  }
  return best;
}
