#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include "fleet/fleet_process.h"

namespace zentrel::fleet {
namespace {

// Opened once, as the process starts: the children run this very file even when a package
// upgrade has replaced the one at its path since.
const int g_selfFile = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A fresh file of our own: whatever lies at the path, a planted symbolic link included, is
// removed first, and the new one is made exclusively without following links.
int CreateFresh(const std::string& path) {
  ::unlink(path.c_str());
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void CloseAll(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

// In the child between fork and exec: only async-signal-safe calls. Tells the parent errno
// through the report pipe when the program cannot be started.
[[noreturn]] void BecomeChild(const ChildLaunch& launch, char* const* argv, pid_t parent, int in, int out, int err,
                              int report) {
  // An ignored SIGPIPE would be inherited through exec.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);
  // Ended with the run, as Ctrl+C would end it, even when the run itself is killed.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(126);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  int code = 0;
  if (chdir(launch.workDir.c_str()) != 0) {
    code = errno;
  } else {
    if (launch.thisProgram && g_selfFile >= 0) fexecve(g_selfFile, argv, environ);
    else execv(argv[0], argv);
    code = errno;
  }
  ssize_t n = write(report, &code, sizeof code);
  (void)n;
  _exit(127);
}

// What the child reported before its exec: 0 once the program runs, else its errno.
int StartReport(int report) {
  int code = 0;
  ssize_t n;
  do n = read(report, &code, sizeof code);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof code) ? code : 0;
}

}  // namespace

bool StartChild(const ChildLaunch& launch, ChildId& id, std::string& error) {
  int in[2], report[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    CloseAll({in[0], in[1]});
    return false;
  }
  int out = CreateFresh(launch.stdoutPath);
  int err = out < 0 ? -1 : CreateFresh(launch.stderrPath);
  if (out < 0 || err < 0) {
    error = "cannot create the job's output files: " + std::string(std::strerror(errno));
    CloseAll({out, err, in[0], in[1], report[0], report[1]});
    return false;
  }
  std::vector<char*> argv;
  for (const auto& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) BecomeChild(launch, argv.data(), parent, in[0], out, err, report[1]);
  CloseAll({in[0], out, err, report[1]});
  if (pid < 0) {
    CloseAll({in[1], report[0]});
    error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  const int startError = StartReport(report[0]);
  close(report[0]);
  if (startError != 0) {
    close(in[1]);
    waitpid(pid, nullptr, 0);
    error = "cannot start " + launch.argv[0] + ": " + std::strerror(startError);
    return false;
  }
  // The child may be gone already; then the write fails (SIGPIPE is ignored) and the job with it.
  const bool handedOver = WriteAll(in[1], launch.input);
  const int writeError = errno;
  close(in[1]);
  if (!handedOver) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    error = std::string("the job did not take its input: ") + std::strerror(writeError);
    return false;
  }
  id = pid;
  return true;
}

std::optional<int> ChildExitCode(ChildId id) {
  int status = 0;
  pid_t r = waitpid(static_cast<pid_t>(id), &status, WNOHANG);
  if (r == 0 || (r < 0 && errno == EINTR)) return std::nullopt;
  if (r < 0) return 128;  // not ours any more: count it as ended
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

void AskChildToStop(ChildId id) { kill(static_cast<pid_t>(id), SIGTERM); }

void KillChild(ChildId id) { kill(static_cast<pid_t>(id), SIGKILL); }

void OnStopRequest(void (*handler)(int)) {
  std::signal(SIGINT, handler);
  std::signal(SIGTERM, handler);
  std::signal(SIGHUP, handler);
  std::signal(SIGPIPE, SIG_IGN);
}

std::string SelfExecutable() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "zentrel-cli";
  return std::string(path, static_cast<size_t>(n));
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace zentrel::fleet
