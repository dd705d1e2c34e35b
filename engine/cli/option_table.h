// The Engine's option table: one row per option, in the order the rows are added to the option
// parser. A row names the option, the pattern its value must match, its default, the general
// option of a file-specific option, the options it cannot be combined with and when the option
// line shows it while it holds its default.
#pragma once

#include <span>
#include <string_view>

namespace morvane {

struct OptionRow {
  // Required marker: when numerically non-zero the option must be given (no row uses it).
  std::string_view nargs = {};
  std::string_view o_short = {};  // one character, or empty
  std::string_view o_long = {};
  std::string_view o_value = {};     // allowed-value pattern
  std::string_view o_default = {};   // empty: no default
  std::string_view o_specific = {};  // long name of the general option of a file-specific option
  // Groups separated by ","; a group is parts joined by "+"; a part is name "=" value, where
  // the value "*" stands for any value. A group applies when all its parts hold.
  std::string_view o_interfering = {};
  // "0" never shown; "1" shown while it holds its default; "1," and name=value conditions
  // separated by "|": shown while any of the named options holds the named value.
  std::string_view o_showdefault = "0";
  // 1: setting this option to 1 silences the pending same-file warning.
  int o_nowarning = 0;
};

// The rows of the option table in the order they are added.
std::span<const OptionRow> option_table();

}  // namespace morvane
