#pragma once
// Child processes for the end-to-end tests: the simulator runs in the background and announces
// its pty path or address on its first output line; the CLI runs to completion.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zentrel::e2e {

struct RunResult {
  int exitCode = -1;
  std::string out, err;
};

inline std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// ZENTREL_TEST_PACE=N (read by zentrel-cli, meant for these tests only): sensor control's clock
// runs N times as fast, so its polls of the tracker, quiet times and time-outs take 1/N of their
// length. zentrel-sim answers at once unless told otherwise, so nothing is lost but waiting; a
// simulator timing given to a paced run is divided by the same N (Paced) to keep the proportions
// between the two sides. A fleet run passes the variable on to its jobs.
inline constexpr int kTestPace = 10;
inline std::string Paced(int64_t realMs, int pace = kTestPace) { return std::to_string(realMs / pace); }

struct ProcessOptions {
  int timeoutSeconds = 240;
  std::vector<std::string> env;  // "NAME=VALUE"
  std::string input;             // standard input
  // Called with everything the child wrote to stderr so far, whenever more arrived.
  std::function<void(const std::string& err)> watchErr;
  int pace = kTestPace;  // ZENTREL_TEST_PACE for the child; 1: real time
  // Told the child's process ID once it runs (to signal it).
  std::function<void(pid_t pid)> started;
};

inline ProcessOptions WithTimeout(int seconds, std::vector<std::string> env = {}) {
  ProcessOptions options;
  options.timeoutSeconds = seconds;
  options.env = std::move(env);
  return options;
}

// The child's environment: this process's, with the options' variables over it. Built before the
// fork, since the child of a threaded test may not allocate.
inline std::vector<std::string> ChildEnvironment(const ProcessOptions& options) {
  std::vector<std::string> set = options.env;
  set.insert(set.begin(), "ZENTREL_TEST_PACE=" + std::to_string(options.pace));
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& s : set) replaced = replaced || s.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// Reads both pipes until the child ends; kills it after the time-out. One function with one
// options record: a bare number or {} can only mean the options.
inline RunResult RunProcess(std::vector<std::string> args, const ProcessOptions& options = {}) {
  int out[2], err[2], in[2];
  RunResult r;
  auto argv = Argv(args);
  std::vector<std::string> env = ChildEnvironment(options);
  auto envp = Argv(env);
  if (pipe(out) != 0 || pipe(err) != 0 || pipe(in) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    dup2(in[0], 0);
    close(out[0]), close(err[0]), close(out[1]), close(err[1]), close(in[0]), close(in[1]);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]), close(err[1]), close(in[0]);
  if (options.started) options.started(pid);
  // Small enough for the pipe's buffer: written at once, then the child sees its end.
  if (!options.input.empty() && write(in[1], options.input.data(), options.input.size()) < 0) r.err = "stdin: write";
  close(in[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds, 2, 200) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
        if (i == 1 && options.watchErr) options.watchErr(r.err);
      }
    }
  }
  if (open > 0) kill(pid, SIGKILL);
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// A background process whose first stdout line is read at start.
class Background {
public:
  explicit Background(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    int in[2];
    if (pipe(in) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(in[0], 0);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      close(out[0]), close(out[1]), close(in[0]), close(in[1]);
      setenv("ZENTREL_SIM_STDIN", "1", 1);  // the console reads the pipe, so Type reaches it
      auto argv = Argv(args);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(in[0]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Background() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      waitpid(pid_, &status, 0);
    }
    if (stdout_ >= 0) close(stdout_);
    if (stdin_ >= 0) close(stdin_);
  }
  // The rest of the first output line that starts with prefix ("" after 10 s without one).
  std::string ValueAfter(const std::string& prefix) {
    for (int i = 0; i < 20; ++i) {
      std::string line = ReadLine(10);
      if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
      if (line.empty()) break;
    }
    return "";
  }
  // Types a command at the simulator's console.
  void Type(const std::string& line) {
    std::string l = line + "\n";
    ssize_t n = write(stdin_, l.data(), l.size());
    (void)n;
  }

private:
  std::string ReadLine(int timeoutSeconds) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(stdout_, &c, 1) != 1) break;
      if (c == '\n') break;
      line += c;
    }
    return line;
  }

  pid_t pid_ = -1;
  int stdout_ = -1, stdin_ = -1;
};

}  // namespace zentrel::e2e
