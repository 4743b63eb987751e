/*
 * Finds an executable, runs it as a child process under a time limit, and makes and deletes the
 * scratch folder for such a run. A caller like the page recognition gets a path from FindProgram,
 * makes a folder, names both in the arguments of RunProgram, reads the files the program left and
 * only then calls RemoveTree. Results have to travel through files because the child's standard
 * streams go to /dev/null.
 */
#include "av/ExternalPrograms.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "av/HostApp.h"
#include "core/HostCore.h"

namespace host {

std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry, as in "/bin::/usr/bin", is skipped; otherwise the candidate would become
    // "/name" in the root folder.
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

bool RunProgram(std::vector<std::string> args, int seconds) {
  if (args.empty()) return false;
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must stay unchanged until execv has used
  // them.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return false;
  // Parent and child both set the process group, so it exists whichever runs first and the kill
  // below reaches the program's own children too.
  if (pid == 0) {
    ::setpgid(0, 0);
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    // SIGXFSZ is ignored in the host (it reports a file size limit
    // itself); an ignored signal survives exec, so the program gets the
    // default back.
    ::signal(SIGXFSZ, SIG_DFL);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0) return false;
    // Checked only after waitpid, so a program that ended during the last sleep still counts by
    // its exit status. After the kill, the blocking waitpid reaps the child so that no zombie
    // remains.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      HostLog(args[0] + " stopped after " + std::to_string(seconds) + " s");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string MakeTempFolder(const char* prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable copy ending in a null byte.
  std::vector<char> name(work.begin(), work.end());
  name.push_back(0);
  if (!::mkdtemp(name.data())) Raise(fileErrWrite);
  return name.data();
}

void RemoveTree(const std::string& dir) {
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string full = dir + "/" + name;
      struct stat st;
      // lstat does not follow links: a link to a folder is unlinked itself and the folder it
      // points to keeps its contents.
      if (::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RemoveTree(full);
      else ::unlink(full.c_str());
    }
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

}  // namespace host
