// The generated bash completion, run in bash as the shell runs it after Tab: COMP_LINE and
// COMP_POINT set, COMP_WORDS split at the shell's word breaks, the function called, COMPREPLY read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_completion.h"
#include "apps/zentrel-cli/cli_pages.h"
#include "foundation/data_folder.h"
#include "sensor_history/history_store.h"
#include "tank/table_formats.h"

namespace zentrel::cli {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder under /tmp holding the generated completion script. Complete runs
// bash inside that folder, so file and folder candidates come only from what the test itself
// creates there.
class CompletionTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place and returns that same buffer, so the pattern has to be
    // a writable array rather than a literal. dir_ copies the result before the array goes out of
    // scope.
    char pattern[] = "/tmp/zentrel-completion-XXXXXX";
    dir_ = mkdtemp(pattern);
    // The script is written once per test, before any Complete call, so that run.sh can source it
    // by its relative name after its cd.
    std::ofstream(dir_ + "/zentrel-cli.bash") << BashCompletionScript();
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  // The candidates bash offers after `line` (the cursor at its end), run in the test's folder;
  // `setup` runs after the script is sourced.
  std::vector<std::string> Complete(const std::string& line, const std::string& setup = "") {
    // Each call overwrites the same run.sh. Calls within a test run one after another, so one file
    // is enough.
    const std::string script = dir_ + "/run.sh";
    // The setup text comes after sourcing so it can replace variables the script defines, such as
    // _zentrel_cli_port_glob. read -a splits COMP_LINE only at whitespace. COMP_CWORD is the last
    // word's index, or one past it when the line ends in a space, which means a new empty word is
    // being completed. For "zentrel-cli --port " that gives 2 words and COMP_CWORD=2.
    std::ofstream(script) << "cd " << Quoted(dir_) << " || exit 1\nsource zentrel-cli.bash\n"
                          << setup << "\n"
                          << "COMP_LINE=" << Quoted(line) << "\nCOMP_POINT=${#COMP_LINE}\n"
                          << "read -r -a COMP_WORDS <<< \"$COMP_LINE\"\n"
                          << "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
                          << "[[ $COMP_LINE == *' ' ]] && COMP_CWORD=${#COMP_WORDS[@]}\n"
                          << "_zentrel_cli zentrel-cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    std::vector<std::string> words;
    // --norc and --noprofile keep the user's shell setup out of the run. stderr is thrown away, so
    // only the COMPREPLY lines are read.
    FILE* out = popen(("bash --norc --noprofile " + script + " 2>/dev/null").c_str(), "r");
    // If bash cannot be started the list is empty, so the test's expectations fail instead of the
    // test crashing.
    if (!out) return words;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) {
      std::string word(buffer);
      if (!word.empty() && word.back() == '\n') word.pop_back();
      // printf with an empty COMPREPLY still prints one empty line. Dropping empty lines turns "no
      // candidates" into an empty vector.
      if (!word.empty()) words.push_back(word);
    }
    pclose(out);
    return words;
  }

  // This wraps text in single quotes only. The paths and lines these tests pass contain no quote.
  static std::string Quoted(const std::string& text) { return "'" + text + "'"; }
  static bool Offers(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  }

  std::string dir_;
};

// For every command name and alias, completing "--" must list each option on the page and each
// shared option the page names. --demo comes first so the command is not the first word after the
// program.
TEST_F(CompletionTest, EveryOptionOfEveryCommandIsCompleted) {
  for (const CommandPage& page : CommandPages()) {
    std::vector<std::string> words = page.aliases;
    words.push_back(page.name);
    for (const std::string& word : words) {
      const std::vector<std::string> offered = Complete("zentrel-cli --demo " + word + " --");
      for (const OptionDoc& option : page.options)
        EXPECT_TRUE(Offers(offered, option.name)) << word << " " << option.name;
      for (const std::string& shared : page.shared)
        EXPECT_TRUE(Offers(offered, shared)) << word << " " << shared;
      EXPECT_FALSE(Offers(offered, "--no-such-option"));
    }
  }
  // Another command's option is not offered.
  EXPECT_FALSE(Offers(Complete("zentrel-cli read --po"), "--portion"));
  // The same prefix under read: read has --port but not --portion, so only the command's own
  // options are matched.
  EXPECT_TRUE(Offers(Complete("zentrel-cli read --po"), "--port"));
}

TEST_F(CompletionTest, CommandsAfterTheProgramAndAfterOptionsWithValues) {
  EXPECT_EQ(Complete("zentrel-cli fu"), std::vector<std::string>{"fuel-report"});
  // A value is not taken for the command word.
  const std::vector<std::string> offered = Complete("zentrel-cli --port /dev/ttyACM0 --sensor E123456 re");
  for (const char* word : {"read", "readings", "restore"}) EXPECT_TRUE(Offers(offered, word)) << word;
  // After help, the next word is completed as a command name. After --log-level, its value 2 is
  // skipped the same way.
  EXPECT_EQ(Complete("zentrel-cli help fuel-r"), std::vector<std::string>{"fuel-report"});
  EXPECT_EQ(Complete("zentrel-cli --log-level 2 tank-c"), std::vector<std::string>{"tank-calibrate"});
}

TEST_F(CompletionTest, ExportFormatsThenTheFileAfterTheColon) {
  // The trailing space means a new, empty word follows --export. The candidates are exactly one
  // "name:" per table format.
  const std::vector<std::string> formats = Complete("zentrel-cli --demo table --export ");
  for (const tank::FormatInfo& f : tank::TableFormats())
    EXPECT_TRUE(Offers(formats, std::string(f.name) + ":")) << f.name;
  EXPECT_EQ(formats.size(), tank::TableFormats().size());
  // This file gives the part after the colon a file to complete.
  std::ofstream(dir_ + "/tank.csv") << "0,0\n";
  // bash splits "wialon:ta" at the colon: the candidate is what follows it.
  EXPECT_EQ(Complete("zentrel-cli convert-table tank.csv --export wialon:ta"),
            std::vector<std::string>{"tank.csv"});
}

TEST_F(CompletionTest, ValuesByWhatTheOptionTakes) {
  // An empty file stands in for a device node. The setup replaces the port glob so the result does
  // not depend on what is in /dev.
  std::ofstream(dir_ + "/ttyACM7") << "";
  EXPECT_EQ(
      Complete("zentrel-cli --port ", "_zentrel_cli_port_glob='" + dir_ + "/ttyACM* " + dir_ + "/ttyUSB*'"),
      std::vector<std::string>{dir_ + "/ttyACM7"});
  EXPECT_EQ(Complete("zentrel-cli --log-level "), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(Complete("zentrel-cli --demo log --csv-format "), (std::vector<std::string>{"standard", "ru"}));
  fs::create_directory(dir_ + "/run1");
  std::ofstream(dir_ + "/runs.txt") << "";
  // fleet --out is a folder, backup --out a file.
  EXPECT_EQ(Complete("zentrel-cli fleet jobs.csv --out ru"), std::vector<std::string>{"run1/"});
  const std::vector<std::string> files = Complete("zentrel-cli --demo backup --out ru");
  EXPECT_TRUE(Offers(files, "runs.txt") && Offers(files, "run1/"));
  // A fleet's operation, then that operation's options.
  EXPECT_TRUE(Offers(Complete("zentrel-cli fleet jobs.csv --out run1 "), "check-profile"));
  EXPECT_TRUE(Offers(Complete("zentrel-cli fleet jobs.csv --out run1 log --ho"), "--hours"));
}

TEST_F(CompletionTest, SensorIdsComeFromTheSettingsHistoryThroughTheProgram) {
  const std::string data = dir_ + "/data";
  // The override is set only long enough to learn where the history folder lies under data. It is
  // then reset so the test process itself keeps the default.
  SetDataDirOverride(data);
  const std::string history = history::HistoryFolder();
  SetDataDirOverride("");
  for (const char* id : {"E123456", "EU654321"}) {
    fs::create_directories(history + id);
    std::ofstream(history + id + "/20261214-090000-00.json") << "{}";
  }
  // This folder has no snapshot in it, and the expectations below leave it out of the candidates.
  fs::create_directories(history + "E999999");  // no snapshot in it
  const std::string line = std::string("zentrel-cli --data-dir ") + data + " --sensor ";
  // The completion asks the program by its name. This shell function sends that name to the built
  // binary at ZENTREL_CLI_PATH, a macro pasted into the string literal.
  const std::string program = "function zentrel-cli() { '" ZENTREL_CLI_PATH "' \"$@\"; }";
  EXPECT_EQ(Complete(line, program), (std::vector<std::string>{"E123456", "EU654321"}));
  EXPECT_EQ(Complete(line + "EU", program), std::vector<std::string>{"EU654321"});
}

}  // namespace
}  // namespace zentrel::cli
