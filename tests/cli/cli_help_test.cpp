// The commands' pages against their parsers: every option a command takes is on its page, every
// option on a page is taken, every example (on the pages and in the README) parses.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_help_text.h"
#include "apps/zentrel-cli/cli_man_page.h"
#include "apps/zentrel-cli/cli_options.h"
#include "apps/zentrel-cli/cli_pages.h"
#include "apps/zentrel-cli/fleet_options.h"

namespace zentrel::cli {
namespace {

// Every password file reads as a password, so that the examples naming one parse.
SecretSources PasswordFiles() {
  SecretSources s;
  // No environment variable reads as set, so the machine running the tests cannot change how lines
  // parse.
  s.environment = [](const char*) { return std::optional<std::string>(); };
  s.readFile = [](const std::string&, std::string&) { return std::optional<std::string>("1234"); };
  return s;
}

// The error of a whole command line, the fleet's own parsers included.
std::string ParseError(const std::vector<std::string>& args) {
  // A refusal or a help request ends here. The fleet's parsers are not run for help.
  ParseResult r = ParseArguments(args, PasswordFiles());
  if (!r.error.empty() || r.options.help) return r.error;
  // fleet and fleet-merge have a second parser over the options the first one produced, and their
  // refusals come only from it.
  if (r.options.command == Command::Fleet) return ParseFleetOptions(r.options).error;
  if (r.options.command == Command::FleetMerge) return ParseMergeOptions(r.options).error;
  return "";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A command line as written: NAME=VALUE words, then zentrel-cli, then its arguments.
std::vector<std::string> Arguments(const std::string& line) {
  // Words are kept only after the first one that is zentrel-cli or ends in /zentrel-cli (12
  // characters). Leading NAME=VALUE words are skipped, and a line without the program gives an
  // empty vector.
  std::vector<std::string> args;
  std::istringstream in(line);
  std::string word;
  bool ours = false;
  while (in >> word) {
    if (ours)
      args.push_back(word);
    else
      ours = word == "zentrel-cli" || (word.size() > 12 && word.substr(word.size() - 12) == "/zentrel-cli");
  }
  return args;
}

// A value each kind of option takes.
std::string SampleValue(const OptionDoc& option) {
  // Choice takes the first listed choice. Every other kind not named here takes "1".
  switch (option.kind) {
    case ValueKind::Export:
      return "csv:t.csv";
    case ValueKind::Choice:
      return option.choices.front();
    case ValueKind::Port:
      return "/dev/ttyACM0";
    case ValueKind::Sensor:
      return "E123456";
    default:
      return "1";
  }
}

// The words before an option of `page` so that the command's own parser sees it.
std::vector<std::string> Before(const CommandPage& page) {
  // fleet needs its jobs file before its options reach the fleet parser.
  if (page.name == "fleet") return {"fleet", "jobs.csv"};
  return {page.name};
}

TEST(CliPages, EveryCommandsHelpIsItsPageWithEachOptionItTakes) {
  for (const CommandPage& page : CommandPages()) {
    const std::string text = PageText(page);
    for (const OptionDoc& option : page.options)
      EXPECT_TRUE(Has(text, option.name + (option.value.empty() ? "" : " " + option.value)))
          << page.name << " " << option.name;
    for (const std::string& shared : page.shared) {
      EXPECT_TRUE(FindSharedOption(shared)) << page.name << " names " << shared;
      EXPECT_TRUE(Has(text, shared)) << page.name << " " << shared;
    }
    std::vector<std::string> words = page.aliases;
    words.push_back(page.name);
    for (const std::string& word : words) {
      // The added space lets the starts-with check below match a usage line that ends right after
      // the command word.
      const std::string usage = Lines(PageText(page, word)).front() + " ";
      // rfind at position 0 is a starts-with test.
      EXPECT_EQ(usage.rfind("Usage: zentrel-cli [SHARED OPTIONS] " + word + " ", 0), 0u) << usage;
      for (const std::vector<std::string>& asked :
           {std::vector<std::string>{word, "--help"}, {"help", word}}) {
        // Both "word --help" and "help word" must give the page for the word as typed, aliases
        // included.
        ParseResult r = ParseArguments(asked, PasswordFiles());
        ASSERT_EQ(r.error, "") << asked[0] << " " << asked[1];
        EXPECT_EQ(HelpAsked(r.options), PageText(page, word)) << asked[0] << " " << asked[1];
      }
    }
  }
}

// An option the page lists must reach the parser's code for it, and take a value exactly when
// the page shows one (the completion relies on that to find the command word).
TEST(CliPages, EveryListedOptionIsTakenAsThePageShowsIt) {
  for (const CommandPage& page : CommandPages()) {
    for (const OptionDoc& option : page.options) {
      std::vector<std::string> args = Before(page);
      args.push_back(option.name);
      // Given last with nothing after it, an option that takes a value must be refused with "NAME
      // needs a value", and an option without one must not.
      const std::string bare = ParseError(args);
      if (option.kind == ValueKind::None)
        EXPECT_FALSE(Has(bare, "needs a value")) << page.name << " " << bare;
      else
        EXPECT_TRUE(Has(bare, option.name + " needs a value"))
            << page.name << " " << option.name << ": " << bare;
      if (option.kind != ValueKind::None) args.push_back(SampleValue(option));
      // For fleet this is the operation it needs. Elsewhere it is an extra word, and only the
      // three refusals below are checked.
      args.push_back("read");  // a fleet's operation
      const std::string given = ParseError(args);
      for (const char* refusal : {"unknown option", "is not an option", "not handled"})
        EXPECT_FALSE(Has(given, refusal)) << page.name << " " << option.name << ": " << given;
    }
  }
}

// A case's label for failure messages, its arguments, and a part its error must contain.
struct Refused {
  const char* name;
  std::vector<std::string> args;
  const char* error;
};

TEST(CliPages, AnotherCommandsOptionIsRefusedNamingTheCommand) {
  for (const Refused& c : std::vector<Refused>{
           {"CalibrationOnRead", {"--demo", "read", "--portion", "20"}, "--portion is not an option of read"},
           {"BeforeTheCommand", {"--hours", "3", "--demo", "backup"}, "--hours is not an option of backup"},
           {"LogOnFuelReport",
            {"fuel-report", "a.txt", "--days", "3"},
            "--days is not an option of fuel-report"},
           {"TzOnTable", {"--demo", "table", "--tz", "+03:00"}, "--tz is not an option of table"},
           {"AliasNamedAsTyped",
            {"--demo", "check-profile", "p.json", "--yes"},
            "not an option of check-profile"},
           {"BeforeAFleetsOperation",
            {"fleet", "j.csv", "--out", "d", "--count", "2", "read"},
            "unknown option"},
           {"OnFleetMerge", {"fleet-merge", "--parallel", "2", "a"}, "unknown option: --parallel"},
       }) {
    // ParseError runs again only to show the full error when the part is missing.
    EXPECT_TRUE(Has(ParseError(c.args), c.error)) << c.name << ": " << ParseError(c.args);
  }
  // The shared options stay with every command, as scripts put them in front of any.
  EXPECT_EQ(ParseError({"--timeout", "5", "--quiet", "fuel-report", "a.txt"}), "");
}

// Every page has at least one example. Each must parse, and FindPage must give back this very page
// (compared by address), so an example cannot sit on the wrong page.
TEST(CliPages, EveryExampleOnEveryPageParsesAsItsCommand) {
  for (const CommandPage& page : CommandPages()) {
    ASSERT_GE(page.examples.size(), 1u) << page.name;
    for (const std::string& example : page.examples) {
      const std::vector<std::string> args = Arguments(example);
      EXPECT_EQ(ParseError(args), "") << example;
      ParseResult r = ParseArguments(args, PasswordFiles());
      EXPECT_EQ(FindPage(r.options.commandWord), &page) << example;
    }
  }
}

TEST(CliPages, TheReadmesCommandLinesParse) {
  std::ifstream in(ZENTREL_README);
  ASSERT_TRUE(in) << ZENTREL_README;
  std::string line, pending;
  bool inBlock = false;
  int parsed = 0;
  while (std::getline(in, line)) {
    // A line starting with ``` toggles the block state and is then skipped itself. Only lines
    // inside fenced blocks are read.
    if (line.rfind("```", 0) == 0) inBlock = !inBlock;
    if (!inBlock || line.rfind("```", 0) == 0) continue;
    // Text from " #" on is a shell comment and is cut off.
    if (size_t hash = line.find(" #"); hash != std::string::npos) line.erase(hash);
    const bool continued = !line.empty() && line.back() == '\\';
    // A trailing backslash joins the next line onto this one without its backslash. A finished
    // line gets a space before it is checked.
    pending += continued ? line.substr(0, line.size() - 1) : line + " ";
    if (continued) continue;
    const std::string first = pending.substr(0, pending.find(' '));
    // A NAME=VALUE first word counts too, since Arguments skips to the program's name.
    const bool ours = first == "zentrel-cli" || first.find('=') != std::string::npos ||
                      (first.size() > 12 && first.substr(first.size() - 12) == "/zentrel-cli");
    if (ours && !Arguments(pending).empty()) {
      EXPECT_EQ(ParseError(Arguments(pending)), "") << pending;
      ++parsed;
    }
    pending.clear();
  }
  // More than 20 lines must have parsed, so a scan that silently finds nothing fails.
  EXPECT_GT(parsed, 20);  // the README's CLI sections were found
}

TEST(CliPages, HelpAloneIsTheOverviewAndAnUnknownTopicIsAUsageError) {
  ParseResult alone = ParseArguments({"help"}, PasswordFiles());
  ASSERT_EQ(alone.error, "");
  EXPECT_EQ(HelpAsked(alone.options), OverviewText());
  EXPECT_EQ(HelpAsked(ParseArguments({"--help"}, PasswordFiles()).options), OverviewText());
  // A command with no help request gives no help text.
  EXPECT_EQ(HelpAsked(ParseArguments({"--demo", "read"}, PasswordFiles()).options), std::nullopt);
  const std::string error = ParseArguments({"help", "frobnicate"}, PasswordFiles()).error;
  EXPECT_TRUE(Has(error, "unknown command: frobnicate")) << error;
  // The refusal for an unknown topic lists the command names, checked here by two of them.
  EXPECT_TRUE(Has(error, "fuel-report") && Has(error, "apply-profile")) << error;
}

TEST(CliPages, TheOverviewListsEachCommandOnceAndEverySharedOption) {
  const std::string overview = OverviewText();
  for (const CommandPage& page : CommandPages()) {
    // The four-space indent and the trailing space keep a name from matching inside a longer one.
    // The second find proves the name appears only once.
    const std::string line = "\n    " + page.name + " ";
    const size_t at = overview.find(line);
    ASSERT_NE(at, std::string::npos) << page.name;
    EXPECT_EQ(overview.find(line, at + 1), std::string::npos) << page.name;
  }
  for (const SharedOptionGroup& group : SharedOptionGroups()) {
    for (const OptionDoc& option : group.options)
      EXPECT_TRUE(Has(overview, "    " + option.name)) << option.name;
  }
}

// A page is read on a terminal: 80 columns; fuel-report's on one screen.
TEST(CliPages, PagesFitTheTerminal) {
  std::vector<std::string> texts = {OverviewText()};
  for (const CommandPage& page : CommandPages()) texts.push_back(PageText(page));
  for (const std::string& text : texts) {
    // Width is measured with ScreenWidth against kHelpWidth, not by byte count.
    for (const std::string& line : Lines(text)) EXPECT_LE(ScreenWidth(line), kHelpWidth) << line;
  }
  EXPECT_LE(Lines(PageText(*FindPage("fuel-report"))).size(), 45u) << PageText(*FindPage("fuel-report"));
}

TEST(CliPages, TheManualPageHasEveryCommandAndOptionEscaped) {
  // The version text only fills the header.
  const std::string man = ManPage("9.9.9");
  // The hyphen is escaped as \- in the title, as in every escaped name below.
  EXPECT_TRUE(Has(man, ".TH ZENTREL\\-CLI 1")) << man.substr(0, 200);
  for (const CommandPage& page : CommandPages()) {
    EXPECT_TRUE(Has(man, ".SS \"" + ManEscaped(page.name) + "\"")) << page.name;
    for (const OptionDoc& option : page.options)
      EXPECT_TRUE(Has(man, "\\fB" + ManEscaped(option.name))) << option.name;
  }
  // A text line that starts with a dot would be taken for a request and vanish.
  const std::vector<std::string> requests = {".TH", ".SH", ".SS", ".PP", ".TP", ".B",
                                             ".RS", ".RE", ".nf", ".fi", ".br", ".PD"};
  // Every line starting with a dot must be one of the requests listed. Any other such line would
  // be read as an unknown request and lost.
  for (const std::string& line : Lines(man)) {
    if (line.empty() || line[0] != '.') continue;
    const std::string request = line.substr(0, line.find(' '));
    EXPECT_NE(std::find(requests.begin(), requests.end(), request), requests.end()) << line;
  }
}

}  // namespace
}  // namespace zentrel::cli
