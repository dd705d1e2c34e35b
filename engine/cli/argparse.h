// The option parser. `argparse` runs with three actions in this order: "create" splits the
// command line into option arguments and the input files and checks the files; "add" enters
// one row of the option table; "make" prints the input file lines, validates and stores every
// option in the option store, answers --help / --version / the empty command line, derives
// the file-specific options from their general ones, fills in defaults, refuses interfering
// options, prints the option line and the pending warning and drops its own tables.
//
// Option arguments start with "-" or "/" (on a host whose path separator is "/", an argument
// that names an existing file or directory, or holds a second "/" before its first "=", is a
// file). Option names are not case sensitive, values keep their case. Options are checked one
// at a time in natural order of their texts, so only the first error is reported.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/cli/option_table.h"
#include "engine/common/text_order.h"

namespace morvane {

struct RunState;

class ArgParser {
 public:
  // The parser reads the raw arguments from state.argv and leaves there argument 0 and the two
  // input files; it fills state.OPTION_VALUES and state.argparse_warning.
  explicit ArgParser(RunState& state) : state_(state) {}

  // Dispatches on `action` ("create", "add", "make"); any other action does nothing. "create"
  // reads row.nargs (the number of input files), "add" the whole row. Usage errors throw
  // EngineError, the usage, help and version texts end with RunStop(0).
  void argparse(std::string_view action, const OptionRow& row = {});

 private:
  // Interference of a declaring option with one part of one of its groups.
  struct Interference {
    bool switch_option = false;  // the declaring option is a switch ("^[01]$")
    int parts = 0;               // parts in the group
    std::string group;           // the group as written, e.g. "join=0+joinleft=0"
  };
  using Table = std::map<std::string, std::string, NaturalLess>;
  using KeySet = std::set<std::string, NaturalLess>;
  using Counts = std::map<std::string, int, NaturalLess>;

  void argparse_create(std::string_view nargs);
  void argparse_add(const OptionRow& row);
  void argparse_make();

  void store_options();
  void answer_help_and_version(bool with_files);
  void resolve_specific_options();
  void fill_defaults();
  void check_interfering_options();
  void print_option_line();
  void clear_tables();

  RunState& state_;
  size_t positional_count_ = 0;

  Table ALLOWEDKEYS;    // short and long name -> canonical key ("--" + long name)
  Table ALLOWEDVALUES;  // short and long name -> allowed-value pattern
  Table DEFAULTVALUES;  // canonical key -> default
  Table REQUIREDVALUES;
  Table SPECIFICVALUES;  // specific key -> general key
  std::map<std::string, std::map<std::string, Interference, NaturalLess>, NaturalLess>
      INTERFERINGVALUES;  // declaring key -> "--" + part -> interference
  std::map<std::string, Table, NaturalLess> SHOWDEFAULTVALUES;  // key -> option key -> value
  Counts NOWARNINGVALUES;

  Table OPTIONS;  // normalised option argument -> the argument as typed
  KeySet OPTIONS_ACTUAL;
  KeySet DEFAULT_ACTUAL;
  KeySet DEFAULT_SHOW;
  Counts SPECIFIC_TARGET;
  Counts SPECIFIC_ACTUAL;
};

}  // namespace morvane
