// Starting a program detached: its arguments arrive exactly as given, with no shell to read them,
// and nothing is left to wait for.
#include "foundation/default_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/foundation/temp_dir.h"

namespace zentrel {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits (a real process, so real time) for the program to have written its file.
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    const std::string text = Read(path);
    if (text.find("end\n") != std::string::npos) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Read(path);
}

class StartDetachedTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Ok());
    script = dir.Path() + "record";
    out = dir.Path() + "args";
    // One line per argument as received, then the descriptors it was left with.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out
                          << ".tmp'\nls /proc/self/fd >> '" << out << ".tmp'\necho end >> '" << out << ".tmp'\nmv '"
                          << out << ".tmp' '" << out << "'\n";
    chmod(script.c_str(), 0700);
  }
  testing::TempDir dir;
  std::string script, out;
};

TEST_F(StartDetachedTest, ArgumentsArriveAsGivenWithoutAShell) {
  const std::string tricky = dir.Path() + "a b; touch " + dir.Path() + "pwned $(id) `id` 'q' \"d\" *.html";
  ASSERT_TRUE(StartDetached({script, tricky, "второй"}));
  const std::string text = WaitForFile(out);
  EXPECT_EQ(text.rfind(tricky + "\nвторой\n", 0), 0u) << text;
  struct stat st {};
  EXPECT_NE(stat((dir.Path() + "pwned").c_str(), &st), 0);
  // No zombie of ours: the only child was reaped before StartDetached returned.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST_F(StartDetachedTest, KeepsNoDescriptorOfOursOpenInTheProgram) {
  // Opened without close-on-exec, as a careless library might.
  std::FILE* held = std::fopen(script.c_str(), "r");
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(StartDetached({script}));
  const std::string text = WaitForFile(out);
  std::fclose(held);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line == "end") break;
    // 0-2, and 3 for ls's own listing of the folder.
    EXPECT_LE(std::stoi(line), 3) << text;
  }
}

TEST_F(StartDetachedTest, AProgramNotThereIsRefused) {
  EXPECT_FALSE(StartDetached({dir.Path() + "no-such-program"}));
  EXPECT_FALSE(StartDetached({"zentrel-no-such-program-in-path"}));
  EXPECT_FALSE(StartDetached({}));
}

}  // namespace
}  // namespace zentrel
