/*
 * Starts each job as a child process whose stdin is a pipe and whose stdout and stderr are freshly
 * created files. Each child goes into one job object that ends every member once its last handle
 * closes, so the children end with the run. The input is written through the pipe and the pipe is
 * closed before StartChild returns. Each process handle is kept in Children, keyed by process id,
 * until ChildExitCode sees the process end; KillChild uses that same map. AskChildToStop sends
 * Ctrl+Break to the child's own process group.
 */
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>

#include "fleet/fleet_process.h"
#include "foundation/own_file_win32.h"
#include "foundation/wide_text.h"

namespace zentrel::fleet {
namespace {

std::map<ChildId, HANDLE>& Children() {
  static std::map<ChildId, HANDLE> children;
  return children;
}

// One argument as the C runtime of the child splits the command line again.
std::string Quoted(const std::string& arg) {
  // An argument with no space, tab or quote goes as it is; an empty one becomes "" so that it
  // still counts as an argument.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote; elsewhere they stay
    // as they are. For example, say "hi" becomes "say \"hi\"".
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

// The output folder may be shared: a link planted at the name is replaced, never written through.
HANDLE OpenForChild(const std::string& path) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return CreateFreshFile(path, GENERIC_WRITE, &inherited);
}

bool WriteAll(HANDLE pipe, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    // Writes at most 1 MiB at a time, so each count fits in a DWORD.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(pipe, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// The jobs end with the run, however it ends: closing this last handle, as the system does for a
// killed process, ends every process in the job.
HANDLE KillOnCloseJob() {
  static HANDLE job = [] {
    HANDLE h = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (h) SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return h;
  }();
  return job;
}

std::string LastError(const char* what) { return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")"; }

}  // namespace

bool StartChild(const ChildLaunch& launch, ChildId& id, std::string& error) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &sa, 0)) return error = LastError("CreatePipe"), false;
  // The write end is not inherited, so the child holds no write end of its own stdin and sees the
  // input end once the parent closes its handle.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  HANDLE out = OpenForChild(launch.stdoutPath);
  HANDLE err = out == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE : OpenForChild(launch.stderrPath);
  // The error is read before any further call can overwrite GetLastError.
  const DWORD openError =
      out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  std::string commandLine;
  for (const auto& a : launch.argv) commandLine += (commandLine.empty() ? "" : " ") + Quoted(a);
  std::wstring wideCommandLine = WideFromUtf8(commandLine);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  // Its own process group, so a Ctrl+Break can be sent to it alone.
  const bool started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                       CreateProcessW(WideFromUtf8(launch.argv[0]).c_str(), wideCommandLine.data(), nullptr, nullptr,
                                      TRUE, CREATE_NEW_PROCESS_GROUP, nullptr, WideFromUtf8(launch.workDir).c_str(), &si,
                                      &pi);
  if (!started) {
    error = openError != ERROR_SUCCESS
                ? "cannot create the job's output files (error " + std::to_string(openError) + ")"
                : LastError("CreateProcess");
  }
  // The child now holds inherited copies, so the parent closes its own copies of the child's ends.
  for (HANDLE h : {inRead, out, err}) {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  if (!started) {
    CloseHandle(inWrite);
    return false;
  }
  // When the job object could not be made, the child runs without being tied to the run.
  if (KillOnCloseJob()) AssignProcessToJobObject(KillOnCloseJob(), pi.hProcess);
  CloseHandle(pi.hThread);
  // The child may be gone already; then the write fails and the job with it.
  const bool handedOver = WriteAll(inWrite, launch.input);
  const DWORD writeError = GetLastError();
  CloseHandle(inWrite);
  if (!handedOver) {
    // ChildExitCode would report this child as 137.
    TerminateProcess(pi.hProcess, 137);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    error = "the job did not take its input (error " + std::to_string(writeError) + ")";
    return false;
  }
  // Under CREATE_NEW_PROCESS_GROUP the process id is also the group id, which AskChildToStop sends
  // its Ctrl+Break to.
  id = pi.dwProcessId;
  Children()[id] = pi.hProcess;
  return true;
}

std::optional<int> ChildExitCode(ChildId id) {
  auto it = Children().find(id);
  // An id not in the map, whether never started or already reaped, counts as ended with 128.
  if (it == Children().end()) return 128;
  if (WaitForSingleObject(it->second, 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 128;
  GetExitCodeProcess(it->second, &code);
  // The handle is closed and the entry dropped once the end is seen, so a later call for the same
  // id returns 128.
  CloseHandle(it->second);
  Children().erase(it);
  return static_cast<int>(code);
}

void AskChildToStop(ChildId id) { GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(id)); }

void KillChild(ChildId id) {
  auto it = Children().find(id);
  if (it != Children().end()) TerminateProcess(it->second, 137);
}

void OnStopRequest(void (*handler)(int)) {
  std::signal(SIGINT, handler);
  std::signal(SIGTERM, handler);
  // SIGBREAK catches a Ctrl+Break, which is what AskChildToStop sends.
  std::signal(SIGBREAK, handler);
}

std::string SelfExecutable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "zentrel-cli.exe";
    if (n < path.size()) return Utf8FromWide(std::wstring_view(path.data(), n));
    // A buffer filled to the end means the path was cut short, so the loop retries with twice the
    // room.
    path.resize(path.size() * 2);  // cut short: a long path
  }
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace zentrel::fleet
