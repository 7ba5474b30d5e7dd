/*
 * Builds zentrel-cli's roff manual page from the same command pages that help uses. ManPage writes
 * a fixed header, then one section per command page from CommandSection, then the shared options
 * section, then fixed closing sections. Any text taken from a page passes through ManEscaped, so
 * roff shows it literally. Fields that span several lines are split on line ends: descriptions
 * become one .PP paragraph per line, and exit statuses become one .TP item per line.
 */
#include "apps/zentrel-cli/cli_man_page.h"

#include <sstream>

#include "apps/zentrel-cli/cli_help_text.h"
#include "apps/zentrel-cli/cli_pages.h"

namespace zentrel::cli {

// A '.' or '\'' at the start of a line gets a zero-width "\&" in front, so roff does not read the
// line as a request. lineStart is true before the first character and after each '\n'. For
// example, "-x\n.y" becomes "\-x\n\&.y", and a backslash becomes "\e".
std::string ManEscaped(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    lineStart = c == '\n';
  }
  return out;
}

namespace {

// Each non-empty line becomes its own .PP paragraph and empty lines are dropped. So "a\n\nb" gives
// two paragraphs, and an empty description adds nothing.
std::string Paragraphs(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) out += ".PP\n" + ManEscaped(line) + "\n";
  }
  return out;
}

// The option name is set in bold and its value placeholder in italics. The placeholder is left out
// when it is empty, as it is for flags such as --yes.
std::string OptionItem(const OptionDoc& option) {
  std::string head = "\\fB" + ManEscaped(option.name) + "\\fR";
  if (!option.value.empty()) head += " \\fI" + ManEscaped(option.value) + "\\fR";
  return ".TP\n" + head + "\n" + ManEscaped(option.text) + "\n";
}

std::string ExitItems(const std::string& lines) {
  std::string out;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    out += ".TP\n.B " + line.substr(0, space) + "\n" +
           ManEscaped(line.substr(line.find_first_not_of(' ', space))) + "\n";
  }
  return out;
}

// The examples sit inside .nf/.fi, so roff keeps each example's own line breaks instead of filling
// them together.
std::string Examples(const std::vector<std::string>& examples) {
  std::string out = ".PP\nExamples:\n.RS\n.nf\n";
  for (const std::string& example : examples) out += ManEscaped(CommandLineText(example, 0));
  return out + ".fi\n.RE\n";
}

// The summary and description are joined with a line end, so the summary becomes the section's
// first paragraph and each description line follows as its own paragraph.
std::string CommandSection(const CommandPage& page) {
  std::string out = ".SS \"" + ManEscaped(page.name) + "\"\n.B zentrel\\-cli\n[\\fISHARED OPTIONS\\fR] \\fB" +
                    ManEscaped(page.name) + "\\fR " + ManEscaped(page.synopsis) + "\n" +
                    Paragraphs(page.summary + "\n" + page.description);
  if (!page.aliases.empty()) out += ".PP\nAlso called: " + ManEscaped(Joined(page.aliases, ", ")) + ".\n";
  for (const OptionDoc& option : page.options) out += OptionItem(option);
  // An empty shared list prints "none" rather than an empty sentence.
  out +=
      ".PP\nShared options it uses: " + ManEscaped(page.shared.empty() ? "none" : Joined(page.shared, " ")) +
      ".\n";
  // ".PD 0" removes the spacing between the exit-status items, and ".PD" restores it after the
  // list.
  out += ".PP\nExit status:\n.RS\n.PD 0\n" + ExitItems(page.exitStatus) + ".PD\n.RE\n";
  return out + Examples(page.examples);
}

// Each shared option group gets a subsection with its option items, followed by its note when the
// note is non-empty.
std::string SharedOptionsSection() {
  std::string out =
      ".SH \"SHARED OPTIONS\"\nEvery command accepts these; each command names those it uses.\n";
  for (const SharedOptionGroup& group : SharedOptionGroups()) {
    out += ".SS \"" + ManEscaped(group.title) + "\"\n";
    for (const OptionDoc& option : group.options) out += OptionItem(option);
    if (!group.note.empty()) out += ".PP\n" + ManEscaped(group.note) + "\n";
  }
  return out;
}

}  // namespace

// The version is escaped into the .TH title line, and the date field of that line is left empty.
std::string ManPage(const std::string& version) {
  std::string out =
      ".TH ZENTREL\\-CLI 1 \"\" \"zentrel\\-cli " + ManEscaped(version) +
      "\" \"User Commands\"\n"
      ".SH NAME\n"
      // The name as mandb's index reads it: the command's own hyphen left plain.
      "zentrel-cli \\- read, configure and download Zentrel BLE sensors from the command line\n"
      ".SH SYNOPSIS\n"
      ".B zentrel\\-cli\n[\\fISHARED OPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR] [\\fIOPTIONS\\fR]\n"
      ".br\n.B zentrel\\-cli help\n\\fICOMMAND\\fR\n"
      ".SH DESCRIPTION\n"
      "zentrel\\-cli reads, configures and downloads Zentrel BLE sensors through a Kyrrel tracker, "
      "over its serial port or the configuration server, and works on the files it saved. "
      "\\fBzentrel\\-cli help\\fR \\fICOMMAND\\fR prints one command's part of this page.\n"
      ".SH COMMANDS\n";
  // Commands appear in the order CommandPages returns them, followed by the shared options, which
  // every command section refers to.
  for (const CommandPage& page : CommandPages()) out += CommandSection(page);
  out += SharedOptionsSection();
  out +=
      ".SH \"EXIT STATUS\"\n"
      "0 done; 1 refused, not fully valid or differs; 2 the link ended (e.g. \"Датчик не найден\"); "
      "3 time\\-out; 4 interrupted; 5 partly written; 64 usage error. Each command above gives its own.\n"
      ".SH \"SHELL COMPLETION\"\n"
      "The package installs bash completion made by \\fBzentrel\\-cli \\-\\-completion\\-script\\fR from the "
      "same pages: commands, each command's options, export formats, serial ports, files. After "
      "\\fB\\-\\-sensor\\fR it offers the sensors of the settings history, which "
      "\\fBzentrel\\-cli \\-\\-complete\\-sensors\\fR [\\fB\\-\\-data\\-dir\\fR \\fIDIR\\fR] lists. "
      "\\fBzentrel\\-cli \\-\\-man\\fR prints this page.\n"
      ".SH FILES\n"
      "The settings file, the communication logs and the settings history are kept in the data folder "
      "(\\fB\\-\\-data\\-dir\\fR, \\fBZENTREL_DATA_DIR\\fR).\n";
  return out;
}

}  // namespace zentrel::cli
