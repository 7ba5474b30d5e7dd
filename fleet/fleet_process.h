#pragma once
// What a fleet run needs from the system beyond standard C++: child processes for its jobs, the
// jobs file's access rights, and whether stderr is a terminal. One implementation per system
// (fleet_process_posix.cpp here); the rest of the fleet code is portable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrel::fleet {

struct ChildLaunch {
  std::vector<std::string> argv;  // argv[0] is the program
  std::string workDir;
  std::string input;       // written to the child's stdin, which is then closed
  std::string stdoutPath;  // created or truncated
  std::string stderrPath;
  // argv[0] is this program: where the system allows, the child is started from the file this
  // process was started from, so a package upgrade that replaces the file mid-run changes nothing.
  bool thisProgram = false;
};

using ChildId = int64_t;

// Starts the child; false with the reason in error. The child does not outlive this process. A
// child that cannot take its input is ended, and the start counts as failed.
bool StartChild(const ChildLaunch& launch, ChildId& id, std::string& error);
// The child's exit code once it has ended (128 + signal number when a signal ended it), without
// waiting; nullopt while it runs.
std::optional<int> ChildExitCode(ChildId id);
// Asks the child to end as Ctrl+C would (it logs out first); Kill ends it at once.
void AskChildToStop(ChildId id);
void KillChild(ChildId id);

// Calls handler (from a signal context: it may only set a flag) when the user or a scheduler asks
// this process to stop: Ctrl+C, SIGTERM, a closed terminal (SIGHUP), and what AskChildToStop
// sends. A write into a pipe whose reader has gone becomes that write's error, not a signal.
void OnStopRequest(void (*handler)(int));

// This program's own executable, to start the jobs with.
std::string SelfExecutable();
bool StderrIsTerminal();

}  // namespace zentrel::fleet
