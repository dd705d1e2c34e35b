#include "engine/cli/argparse.h"

#include "engine/cli/help_texts.h"
#include "engine/cli/result_files.h"
#include "engine/common/ascii.h"
#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/path_parts.h"
#include "engine/common/regex.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

// Option names are not case sensitive, values are: everything up to and including the first
// "=" is lower-cased, the rest kept as typed.
std::string normalise_option(const std::string& argument) {
  // The search stops at the first "=", so a value may hold further ones: "--Key=FNAME=Id" becomes
  // "--key=FNAME=Id".
  size_t equals = argument.find('=');
  if (equals == std::string::npos) return lower_ascii(argument);
  return lower_ascii(std::string_view(argument).substr(0, equals + 1)) +
         argument.substr(equals + 1);
}

// A lone "-" names standard input as one of the input files.
constexpr std::string_view kStandardInput = "-";

// An argument starting with "-" or "/" is an option, a lone "-" aside. Where "/" separates
// folders, an argument naming an existing file or directory, or holding a second "/" before its
// first "=", is an absolute path instead ("/diff", "/print=file1" and "/?" stay options).
bool is_option_argument(const std::string& argument) {
  if (argument.empty() || argument == kStandardInput) return false;
  if (argument[0] == '-') return true;
  if (argument[0] != '/') return false;
  if (host::path_separator() != '/') return true;
  if (host::file_exists(argument)) return false;
  size_t second_slash = argument.find('/', 1);
  return second_slash == std::string::npos || second_slash > argument.find('=');
}

// Yields at least one piece: an empty text gives one empty piece, and two separators in a row give
// an empty piece between them. The pieces are views into `text`, whose characters must outlive
// them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string usage_error(const std::string& text) { return "\nERROR: [WRONG USAGE] " + text; }

}  // namespace

void ArgParser::argparse(std::string_view action, const OptionRow& row) {
  if (action == "create") {
    argparse_create(row.nargs);
  } else if (action == "add") {
    argparse_add(row);
  } else if (action == "make") {
    // By now argv holds the program name and the input files. They are printed before the options
    // are validated, so they show up even when argparse_make throws.
    for (size_t i = 1; i < state_.argv.size(); ++i) {
      state_.out().write_line("ARGV[" + std::to_string(i) + "]=" + state_.argv[i]);
    }
    argparse_make();
    print_option_line();
    clear_tables();
  }
}

void ArgParser::argparse_create(std::string_view nargs) {
  std::vector<std::string>& argv = state_.argv;
  if (argv.empty()) argv.push_back("morvane");
  std::vector<std::string> positional;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& argument = argv[i];
    if (is_option_argument(argument)) {
      OPTIONS[normalise_option(argument)] = argument;
      continue;
    }
    // "-k 3" is one option when the word after a short option cannot be one of the two input
    // files: two files are already known, or more than two words remain.
    size_t remaining = argv.size() - i;
    if (i >= 2 && (positional.size() >= 2 || remaining > 2)) {
      std::string previous = lower_ascii(argv[i - 1]);
      auto entry = OPTIONS.find(previous);
      if (previous.size() == 2 && entry != OPTIONS.end()) {
        OPTIONS.erase(entry);
        OPTIONS[previous + "=" + argument] = argv[i - 1] + " " + argument;
        continue;
      }
    }
    positional.push_back(argument);
  }
  argv.resize(1);
  argv.insert(argv.end(), positional.begin(), positional.end());
  positional_count_ = positional.size();

  size_t expected = static_cast<size_t>(number_value(nargs));
  if (positional_count_ != expected && positional_count_ != 0) {
    throw EngineError(
        "ARGV parsing issue.\n\nERROR: [WRONG USAGE] too many or too few input files.");
  }
  if (positional_count_ == 0) return;
  if (argv[1] == kStandardInput && argv[2] == kStandardInput) {
    throw EngineError(
        "ARGV parsing issue.\n\nERROR: [WRONG USAGE] standard input (-) can be only one of the "
        "two input files.");
  }
  for (size_t i = 1; i < argv.size(); ++i) {
    if (argv[i] != kStandardInput && !host::file_exists(argv[i])) {
      throw EngineError("ARGV parsing issue.\n\nERROR: [FILE NOT FOUND] input file(s) not found.");
    }
  }
  // A device never ends (/dev/zero, /dev/urandom) or is no list at all; the null device reads
  // as an empty file and a terminal as what is typed.
  for (size_t i = 1; i < argv.size(); ++i) {
    const bool device = argv[i] == kStandardInput ? host::standard_input_is_device()
                                                  : host::is_device(argv[i]);
    if (device) {
      throw EngineError("ARGV parsing issue.\n\nERROR: [WRONG USAGE] input file ARGV[" +
                        std::to_string(i) + "]=" + argv[i] + " is a device, not a file");
    }
  }
  state_.input1.name = argv[1];
  state_.input2.name = argv[2];
  state_.input1.standard_input = argv[1] == kStandardInput;
  state_.input2.standard_input = argv[2] == kStandardInput;
  // The same file under two names: folder and base name agree ("name" and "./name" do).
  // Standard input is no file of the folder.
  if (!state_.input1.standard_input && !state_.input2.standard_input &&
      file_identity(argv[1]) == file_identity(argv[2])) {
    state_.argparse_warning =
        "WARNING: [SAME FILE] file ARGV[2]=" + argv[2] + " is the same as ARGV[1]=" + argv[1];
  }
}

void ArgParser::argparse_add(const OptionRow& row) {
  // Values, defaults and rules hang on this one canonical key, whichever spelling is typed. A
  // column left empty adds no entry, and store_options accepts any value for an option without a
  // pattern.
  const std::string key = "--" + std::string(row.o_long);
  if (!row.o_short.empty() && !row.o_long.empty()) ALLOWEDKEYS[std::string(row.o_short)] = key;
  ALLOWEDKEYS[std::string(row.o_long)] = key;
  if (!row.o_value.empty()) {
    if (!row.o_short.empty()) ALLOWEDVALUES[std::string(row.o_short)] = row.o_value;
    ALLOWEDVALUES[std::string(row.o_long)] = row.o_value;
  }
  if (!row.o_default.empty()) DEFAULTVALUES[key] = row.o_default;
  if (number_value(row.nargs) != 0) REQUIREDVALUES[key] = row.o_default;
  if (!row.o_specific.empty()) SPECIFICVALUES[key] = "--" + std::string(row.o_specific);
  if (!row.o_interfering.empty()) {
    // "join=0+joinleft=0" is one group of two parts: "--join=0" and "--joinleft=0" each get an
    // entry with parts = 2 and the whole group text for the error message.
    for (std::string_view group : split(row.o_interfering, ',')) {
      std::vector<std::string_view> parts = split(group, '+');
      for (std::string_view part : parts) {
        INTERFERINGVALUES[key]["--" + std::string(part)] = {
            row.o_value == "^[01]$", static_cast<int>(parts.size()), std::string(group)};
      }
    }
  }
  // A column without a comma shows the option when it holds its own default. A list such as
  // "1,join=1|diff=1" shows it when --join or --diff is 1.
  if (!row.o_showdefault.empty() && row.o_showdefault != "0") {
    std::vector<std::string_view> elements = split(row.o_showdefault, ',');
    if (elements.size() == 1) {
      SHOWDEFAULTVALUES[key][key] = row.o_default;
    } else {
      for (std::string_view element : elements) {
        for (std::string_view piece : split(element, '|')) {
          // The leading "1" only says that a list follows.
          size_t equals = piece.find('=');
          if (equals == std::string_view::npos) continue;
          SHOWDEFAULTVALUES[key]["--" + std::string(piece.substr(0, equals))] =
              piece.substr(equals + 1);
        }
      }
    }
  }
  if (row.o_nowarning != 0) NOWARNINGVALUES[key] = row.o_nowarning;
}

// Specific options are resolved before defaults are filled in, since a default in the store would
// look like a given option and set off the "general and specific" error. The interference check
// comes last because it needs to know which values are defaults.
void ArgParser::argparse_make() {
  store_options();
  answer_help_and_version(positional_count_ != 0);
  resolve_specific_options();
  fill_defaults();
  check_interfering_options();
}

void ArgParser::store_options() {
  OptionStore& store = state_.OPTION_VALUES;
  for (const auto& [normalised, typed] : OPTIONS) {
    // Up to two leading characters are dropped, in any mix of "-" and "/", so "-diff", "--diff"
    // and "/diff" all leave "diff".
    size_t prefix = 0;
    if (prefix < normalised.size() && (normalised[prefix] == '-' || normalised[prefix] == '/')) {
      ++prefix;
      if (prefix < normalised.size() && (normalised[prefix] == '-' || normalised[prefix] == '/')) {
        ++prefix;
      }
    }
    std::string text = normalised.substr(prefix);
    // A switch given without a value is switched on.
    auto switch_pattern = ALLOWEDVALUES.find(text);
    // The lookup succeeds only for a bare name, as "diff=0" is no table key. The pattern test has
    // no closing bracket, so it takes in "^[01]$" as well as patterns that allow more digits.
    if (switch_pattern != ALLOWEDVALUES.end() && switch_pattern->second.starts_with("^[01")) {
      text += "=1";
    }
    size_t equals = text.find('=');
    // A text still without "=" gets the empty name, which is in the table only if a row with an
    // empty long name was added; otherwise the option is refused.
    std::string name = equals == std::string::npos ? "" : text.substr(0, equals);
    std::string value = equals == std::string::npos ? text : text.substr(equals + 1);

    auto key = ALLOWEDKEYS.find(name);
    bool allowed = key != ALLOWEDKEYS.end();
    if (allowed) {
      auto pattern = ALLOWEDVALUES.find(name);
      allowed = pattern == ALLOWEDVALUES.end() || Regex::get(pattern->second).matches(value);
    }
    // This must throw before `key` is used below, as it may be the end iterator.
    if (!allowed) throw EngineError(usage_error("option not allowed: " + typed));
    if (store.has(key->second)) {
      throw EngineError(usage_error("duplicate option not allowed: " + typed));
    }
    store.set(key->second, value);
  }
}

void ArgParser::answer_help_and_version(bool with_files) {
  const OptionStore& store = state_.OPTION_VALUES;
  bool help = store.is("--help", "1");
  bool version = store.is("--version", "1");
  // An empty command line gets the usage text. Options without files, and without help or version
  // among them, are an error; with files and neither request the run goes on.
  bool usage_only = !with_files && OPTIONS.empty();
  if (!usage_only && !help && !version) {
    if (with_files) return;
    throw EngineError(
        usage_error("without arguments the only allowed options are --help and --version."));
  }
  // The texts name the value and join files with the extensions of the input files.
  assign_result_names(state_);
  if (usage_only) {
    usageprint(state_, false);
  } else if (help) {
    usageprint(state_, false);
    optionsprint(state_);
  } else {
    usageprint(state_, true);
  }
  throw RunStop(0);
}

void ArgParser::resolve_specific_options() {
  OptionStore& store = state_.OPTION_VALUES;
  // This runs before general values are copied to specific keys, so a specific key in the store is
  // one the user gave.
  for (const auto& [key, value] : store.entries()) {
    auto general = SPECIFICVALUES.find(key);
    if (general != SPECIFICVALUES.end() && store.has(general->second)) {
      throw EngineError(
          usage_error("general and specific option not allowed for " + general->second));
    }
  }
  // If key1 and key2 both name key as their general option, the target of --key is 2. Giving just
  // --key1 makes the actual count 1, which is refused below; giving just --key copies its value to
  // both and counts nothing.
  for (const auto& [specific, general] : SPECIFICVALUES) ++SPECIFIC_TARGET[general];
  for (const auto& [specific, general] : SPECIFICVALUES) {
    if (store.has(specific)) {
      ++SPECIFIC_ACTUAL[general];
    } else if (store.has(general)) {
      store.set(specific, store.get(general));
    }
  }
  for (const auto& [general, count] : SPECIFIC_ACTUAL) {
    if (count != SPECIFIC_TARGET[general]) {
      throw EngineError(usage_error("too few specific options for " + general));
    }
  }
}

void ArgParser::fill_defaults() {
  OptionStore& store = state_.OPTION_VALUES;
  // Taken before the defaults go in, so it holds the given options and the specific ones copied
  // from a given general option.
  for (const auto& [key, value] : store.entries()) OPTIONS_ACTUAL.insert(key);
  // A general option stays absent when its file-specific options were given.
  for (const auto& [key, default_value] : DEFAULTVALUES) {
    if (!store.has(key) && SPECIFIC_ACTUAL.count(key) == 0) {
      store.set(key, default_value);
      DEFAULT_ACTUAL.insert(key);
    }
  }
  for (const auto& [key, rule] : SHOWDEFAULTVALUES) {
    for (const auto& [name, value] : rule) {
      // One matching option is enough. The test sees given values as well as defaults.
      if (store.is(name, value)) {
        DEFAULT_SHOW.insert(key);
        break;
      }
    }
  }
  for (const auto& [key, flag] : NOWARNINGVALUES) {
    // Drops the same-file warning set by argparse_create when an option for which that file pair
    // is intended is on.
    if (store.is(key, "1")) state_.argparse_warning.clear();
  }
  for (const auto& [key, default_value] : REQUIREDVALUES) {
    if (!store.has(key) && default_value.empty()) {
      throw EngineError(usage_error("required option " + key + " is missing"));
    }
  }
}

// For each declaring option A and each part B=v of its groups: a switch A that was given,
// whatever its value, moves an option B that holds its default v away from it (--ltrim turns
// --trim off, --difa_ci turns --difa on). Then the part holds when B holds v (any value for "*")
// and A is active (a switch that is on, any other option that was not left at its default); a group
// applies once all its parts hold.
void ArgParser::check_interfering_options() {
  OptionStore& store = state_.OPTION_VALUES;
  for (const auto& [a, parts] : INTERFERINGVALUES) {
    int counter = 0;
    for (const auto& [part, interference] : parts) {
      size_t equals = part.find('=');
      const std::string b = part.substr(0, equals);
      const std::string v = part.substr(equals + 1);
      auto b_default = DEFAULTVALUES.find(b);
      // The switch is moved only if it got its value from fill_defaults; a value the user typed is
      // left alone and can lead to the error below. DEFAULT_SHOW is already settled, so the move
      // does not change what the option line lists.
      if (interference.switch_option && DEFAULT_ACTUAL.count(b) != 0 &&
          OPTIONS_ACTUAL.count(a) != 0 && store.is(b, v) && b_default != DEFAULTVALUES.end() &&
          v == b_default->second) {
        store.set(b, b_default->second == "1" ? "0" : "1");
      }
      bool a_active = store.has(a) && (interference.switch_option ? store.is(a, "1")
                                                                  : DEFAULT_ACTUAL.count(a) == 0);
      bool holds = a_active && store.has(b) && (v == "*" || store.is(b, v));
      if (!holds) continue;
      // For an option with a single group: one part gives 0 - 0 = 0 and reports at once; two parts
      // give 1 - 0 = 1 after the first and 1 - 1 = 0 after the second.
      counter = (interference.parts - 1) - counter;
      if (counter != 0) continue;
      std::string text = "interfering options: " + a + "=" + store.get(a) + " and ";
      if (interference.parts == 1) {
        text += b + "=" + store.get(b);
      } else {
        text += "--";
        for (char c : interference.group) {
          text += c;
          if (c == '+') text += "--";
        }
      }
      throw EngineError(usage_error(text));
    }
  }
}

void ArgParser::print_option_line() {
  const OptionStore& store = state_.OPTION_VALUES;
  bool debug = !store.is("--debug", "0");
  std::string line = "Options:";
  for (const auto& [key, value] : store.entries()) {
    if (!debug) {
      if (OPTIONS_ACTUAL.count(key) == 0 && DEFAULT_SHOW.count(key) == 0) continue;
      auto general = SPECIFICVALUES.find(key);
      // The general option stands for its specific ones, whose values were copied from it or
      // filled in beside it.
      if (general != SPECIFICVALUES.end() && store.has(general->second)) continue;
    }
    line += " " + key + "=";
    line += value.find(' ') == std::string::npos ? value : "\"" + value + "\"";
  }
  OutputFile& out = state_.out();
  out.write_line(line);
  if (store.entries().empty()) out.write_line("[none]");
  out.write_line("");
  if (!state_.argparse_warning.empty()) out.write_line(state_.argparse_warning);
}

// The counts in SPECIFIC_TARGET are added up, so leftovers would turn a target of 2 into 4 in a
// second round. The option store and the warning belong to the run state and stay.
void ArgParser::clear_tables() {
  ALLOWEDKEYS.clear();
  ALLOWEDVALUES.clear();
  DEFAULTVALUES.clear();
  REQUIREDVALUES.clear();
  SPECIFICVALUES.clear();
  INTERFERINGVALUES.clear();
  SHOWDEFAULTVALUES.clear();
  NOWARNINGVALUES.clear();
  OPTIONS.clear();
  OPTIONS_ACTUAL.clear();
  DEFAULT_ACTUAL.clear();
  DEFAULT_SHOW.clear();
  SPECIFIC_TARGET.clear();
  SPECIFIC_ACTUAL.clear();
}

}  // namespace morvane
