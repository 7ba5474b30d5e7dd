/*
 * Produces the bash completion script and the sensor-ID list that the script asks for. Tables
 * turns the command pages, shared option groups, table formats and fleet operation words into
 * shell variables and three case-based functions. Those functions map a command to its options, a
 * command to the kind of its positional arguments, and a command plus option to the kind of value
 * it takes. BashCompletionScript puts these in front of a fixed script whose _zentrel_cli scans
 * the typed words and completes options, commands, values or files. Sensor IDs are fetched at
 * completion time by running the program with --complete-sensors.
 */
#include "apps/zentrel-cli/cli_completion.h"

#include <cstdio>

#include "apps/zentrel-cli/cli_help_text.h"
#include "apps/zentrel-cli/cli_pages.h"
#include "apps/zentrel-cli/fleet_options.h"
#include "foundation/data_folder.h"
#include "sensor_history/history_store.h"
#include "tank/table_formats.h"

namespace zentrel::cli {
namespace {

// What the script does with an option's value.
std::string KindWord(const OptionDoc& option) {
  switch (option.kind) {
    case ValueKind::None:
      return "none";
    case ValueKind::Text:
      return "text";
    case ValueKind::File:
      return "file";
    case ValueKind::Folder:
      return "folder";
    case ValueKind::Port:
      return "port";
    case ValueKind::Sensor:
      return "sensor";
    case ValueKind::Export:
      return "export";
    case ValueKind::Choice:
      // The choice words follow "choice:", which the script strips before offering them.
      return "choice:" + Joined(option.choices, " ");
  }
  // Reached only for a kind outside the listed enumerators.
  return "none";
}

std::string ArgumentWord(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::Files:
      return "file";
    case ArgumentKind::Folders:
      return "folder";
    default:
      // Only file and folder arguments are completed; every other kind answers "none".
      return "none";
  }
}

std::vector<std::string> Words(const CommandPage& page) {
  // The name comes first, then the aliases; each becomes one alternative of the case pattern.
  std::vector<std::string> words = {page.name};
  words.insert(words.end(), page.aliases.begin(), page.aliases.end());
  return words;
}

// The case pattern that matches the command's words.
std::string Pattern(const CommandPage& page) { return Joined(Words(page), "|"); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::vector<std::string> OptionNames(const std::vector<OptionDoc>& options) {
  std::vector<std::string> names;
  for (const OptionDoc& option : options) names.push_back(option.name);
  return names;
}

// The generated tables: the words, each command's options, what each option's value is.
std::string Tables() {
  std::string commands = "help", shared, formats;
  // "help" leads the command list since it has no page of its own.
  for (const CommandPage& page : CommandPages()) commands += " " + Joined(Words(page), " ");
  for (const SharedOptionGroup& group : SharedOptionGroups())
    shared += " " + Joined(OptionNames(group.options), " ");
  // Each format name is followed by ':', so the chosen format leaves the cursor ready for the file
  // after the colon, as the script's export case expects.
  for (const tank::FormatInfo& format : tank::TableFormats()) formats += std::string(format.name) + ": ";
  std::string text = "_zentrel_cli_commands=" + Quoted(commands) +
                     "\n_zentrel_cli_shared=" + Quoted(shared.substr(1)) +
                     "\n_zentrel_cli_formats=" + Quoted(formats) +
                     "\n_zentrel_cli_operations=" + Quoted(Joined(FleetOperationWords(), " ")) + "\n";
  std::string options = "_zentrel_cli_options() {\n  case \"$1\" in\n";
  std::string arguments = "_zentrel_cli_arguments() {\n  case \"$1\" in\n";
  std::string values = "_zentrel_cli_value() {\n  case \"$1 $2\" in\n";
  for (const CommandPage& page : CommandPages()) {
    options += "    " + Pattern(page) + ") echo " + Quoted(Joined(OptionNames(page.options), " ")) + " ;;\n";
    arguments += "    " + Pattern(page) + ") echo " + ArgumentWord(page.arguments) + " ;;\n";
    for (const OptionDoc& option : page.options) {
      for (const std::string& word : Words(page))
        values += "    " + Quoted(word + " " + option.name) + ") echo " + Quoted(KindWord(option)) + " ;;\n";
    }
  }
  for (const SharedOptionGroup& group : SharedOptionGroups()) {
    for (const OptionDoc& option : group.options)
      values += "    *" + Quoted(" " + option.name) + ") echo " + Quoted(KindWord(option)) + " ;;\n";
  }
  // Only help takes a command as its argument.
  return text + options + "  esac\n}\n" + arguments + "    help) echo command ;;\n  esac\n}\n" + values +
         "    *) echo none ;;\n  esac\n}\n";
}

}  // namespace

// The fixed script's _zentrel_cli splits the line up to the cursor. It skips the word after any
// option whose value kind is not "none" and notes --data-dir. It takes the first other word as the
// command, and for fleet it takes the word after its first positional as the operation. It then
// completes an option's value, options with the shared ones, commands, fleet operations or files,
// according to what the cursor follows.
std::string BashCompletionScript() {
  return "# bash completion for zentrel-cli; made by zentrel-cli from its commands' pages.\n" + Tables() +
         R"BASH(_zentrel_cli_port_glob='/dev/ttyACM* /dev/ttyUSB*'

# Candidates of the word being typed; bash splits words at ':' too, so a candidate keeps only what
# follows the last one the word holds.
_zentrel_cli_reply() {
  local cur=$1; shift
  COMPREPLY=()
  local c
  for c in "$@"; do [[ $c == "$cur"* ]] && COMPREPLY+=("$c"); done
  if [[ $cur == *:* && $COMP_WORDBREAKS == *:* ]]; then
    local head=${cur%"${cur##*:}"} i
    for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]=${COMPREPLY[i]#"$head"}; done
  fi
}

_zentrel_cli_files() {
  local prefix=$1 cur=$2 kind=$3 f
  local -a found
  if [[ $kind == folder ]]; then mapfile -t found < <(compgen -d -- "$cur")
  else mapfile -t found < <(compgen -f -- "$cur"); fi
  for f in "${!found[@]}"; do [[ -d ${found[f]} ]] && found[f]+=/; done
  _zentrel_cli_reply "$prefix$cur" "${found[@]/#/$prefix}"
  compopt -o nospace 2>/dev/null
}

# Completes the value of option $1 (of command $2), $3 being typed; false when it takes none.
_zentrel_cli_complete_value() {
  local kind program
  kind=$(_zentrel_cli_value "$2" "$1")
  case $kind in
    none) return 1 ;;
    file|folder) _zentrel_cli_files "" "$3" "$kind" ;;
    port)
      local ports=() p
      for p in $_zentrel_cli_port_glob; do [[ -e $p ]] && ports+=("$p"); done
      _zentrel_cli_reply "$3" "${ports[@]}" ;;
    sensor)
      program=${_zentrel_cli_words[0]}
      local ids
      ids=$("$program" --complete-sensors ${_zentrel_cli_data_dir:+--data-dir "$_zentrel_cli_data_dir"} 2>/dev/null)
      _zentrel_cli_reply "$3" $ids ;;
    export)
      if [[ $3 == *:* ]]; then _zentrel_cli_files "${3%%:*}:" "${3#*:}" file
      else _zentrel_cli_reply "$3" $_zentrel_cli_formats; compopt -o nospace 2>/dev/null; fi ;;
    choice:*) _zentrel_cli_reply "$3" ${kind#choice:} ;;
    *) COMPREPLY=() ;;
  esac
  return 0
}

_zentrel_cli() {
  local line=${COMP_LINE:0:COMP_POINT}
  local -a words
  read -r -a words <<< "$line"
  [[ ${#words[@]} -eq 0 || $line == *[[:space:]] ]] && words+=("")
  _zentrel_cli_words=("${words[@]}")
  local n=$(( ${#words[@]} - 1 )) cur=${words[-1]}
  local command="" operation="" positional=0 i w skip=0
  _zentrel_cli_data_dir=""
  for (( i = 1; i < n; i++ )); do
    w=${words[i]}
    if (( skip )); then skip=0; continue; fi
    if [[ $w == --* ]]; then
      [[ $(_zentrel_cli_value "${operation:-$command}" "$w") != none ]] && skip=1
      [[ $w == --data-dir ]] && _zentrel_cli_data_dir=${words[i+1]}
    elif [[ -z $command ]]; then command=$w
    elif [[ $command == fleet && -z $operation && $positional -ge 1 ]]; then operation=$w
    else (( positional++ ))
    fi
  done
  local context=${operation:-$command}
  if (( skip )); then _zentrel_cli_complete_value "${words[n-1]}" "$context" "$cur"; return 0; fi
  if [[ $cur == -* ]]; then
    _zentrel_cli_reply "$cur" $(_zentrel_cli_options "$context") $_zentrel_cli_shared
  elif [[ -z $command ]]; then
    _zentrel_cli_reply "$cur" $_zentrel_cli_commands
  elif [[ $command == fleet && -z $operation && $positional -ge 1 ]]; then
    _zentrel_cli_reply "$cur" $_zentrel_cli_operations
  else
    case $(_zentrel_cli_arguments "$context") in
      command) (( positional == 0 )) && _zentrel_cli_reply "$cur" $_zentrel_cli_commands ;;
      file|folder) _zentrel_cli_files "" "$cur" "$(_zentrel_cli_arguments "$context")" ;;
      *) COMPREPLY=() ;;
    esac
  fi
  return 0
}
complete -F _zentrel_cli zentrel-cli
)BASH";
}

int PrintHistorySensors(const std::vector<std::string>& args) {
  // args[0] is the flag itself. The list must stand alone or be followed by --data-dir and a
  // folder; any other form returns 64 with nothing printed.
  if (args.size() == 3 && args[1] == "--data-dir")
    SetDataDirOverride(args[2]);
  else if (args.size() != 1)
    return 64;
  // One ID a line, as the script splits the output on whitespace.
  for (const std::string& id : history::HistorySensorIds(history::HistoryFolder())) std::printf("%s\n", id.c_str());
  return 0;
}

}  // namespace zentrel::cli
