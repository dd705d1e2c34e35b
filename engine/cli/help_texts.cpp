/*
 * Prints the version, usage and option help texts, filling in the names that the run's result
 * files have at that moment. The texts are fixed literals with placeholders, and a table ties each
 * placeholder to a string member of ResultNames. The two public functions pick the texts, and
 * print_text does the rest: it cuts a text into lines, swaps the placeholders and sends each line
 * to the run's output. Nothing is kept between calls, and neither function ends the run, so
 * stopping after a text is up to the caller.
 */
#include "engine/cli/help_texts.h"

#include <string_view>

#include "engine/run/run_state.h"

namespace morvane {
namespace {

// The texts name result files as @member@ of ResultNames; each line ends with a line feed.
constexpr std::string_view kVersionText =
    "\n"
    "morvane.exe - Compare two lists based on a key\n"
    "Copyright (C) 2024 morvane developers. Version 3.5.2.8 20240401\n";

constexpr std::string_view kUsageText = R"TEXT(USAGE: morvane <file1> <file2> [options]

Compare two files based on a key given for each file.
They don't need to be sorted. There is no size limit.
Defaults, if no options are specified:
Key for comparisons for both files is the first field.
Default field separator is white space (spaces/tabs).

Result output (if keys for these files exist):
key in both files => File: @key_both_in_file1_and_file2@
key only in file1 => File: @key_only_in_file1@
key only in file2 => File: @key_only_in_file2@

For additional output of the value files use "-v"
Value files contain the whole line where the key occurs.

For all options and more details type "morvane --help"

)TEXT";

// Only the result file names are filled in; option names, allowed values and defaults are plain
// text here. A default changed in the option table must therefore be changed here by hand, such as
// the 300 of --largefiles, which options_test.cpp also expects when no option is given. Because
// the string is raw, --fs=\t shows a backslash and a "t", as the user has to type it, and not a
// tab.
constexpr std::string_view kOptionHelpText = R"TEXT(OPTIONS: Details about all options and their defaults:
Mandatory arguments to long options are mandatory for short options too.
  -f, --fs=FIELDSEP    The field separator [default: " "]
                       E.g. tabulator: --fs=\t or one space: --fs="[ ]"
      --fs1=FIELDSEP   The field separator of file 1 [default: " "]
      --fs2=FIELDSEP   The field separator of file 2 [default: " "]

  -k, --key=FIELDNO    The field number to compare [default: 1]
                       Use --key=0 to get the whole line as key.
                       For Special cases see manual. E.g. part of field 8:
                       Field No[,Substr Pos][,Substr Length]: --key=8,1,4
                       A field name instead of a field number can be used:
                       E.g. --key=7 or with fname=: --key=fname=last_name
      --key1=FIELDNO   The field number of file 1 to compare [default: 1]
      --key2=FIELDNO   The field number of file 2 to compare [default: 1]

  -v, --value={0,1}    Generate files with values (whole lines)
                       additional to the key files [default: 0]
      --value1=FL      Optional field list for value file 1 [default 0]
      --value2=FL      Optional field list for value file 2 [default 0]

  -h, --header=N       Take care of N header lines [default: 0]
      --header1=N      Take care of N header lines of file 1 [default: 0]
      --header2=N      Take care of N header lines of file 2 [default: 0]

  -j, --join={0,1}     Generate "inner join" files [default: 0]
      --join1=FL       Optional field list for join file 1 [default 0]
      --join2=FL       Optional field list for join file 2 [default 0]
      --joinleft={0,1} Generate "left join" files [default: 0]
      --joinhint={0,1} Separate join files by morvane_hint [default: 1]
      --join_ofd={0,1} Compare only first file 2 duplicate key [default: 0]

  -c, --count={0,1}    Count the result files [default: 0]
  -p, --print={0,1,2}  Print the result files: all 1, diffs 2, [default: 0]
      --csv1={0,1}     Parse CSV file 1 with RFC 4180 standard [default: 0]
      --csv2={0,1}     Parse CSV file 2 with RFC 4180 standard [default: 0]
      --lpadzero=N     Left pad the key with "0" to length N [default: 0]
      --tabcon={0,1}   Use tab as field concatenation suffix [default: 0]
      --conuni={0,1}   Union all keys of concatenated fields [default: 0]

  -a, --difa={0,1}     Generate a difference file for fields [default: 0]
                       Use this option to compare all fields with same name
      --dife=FL        Optional field list to exclude for --difa comparison
      --difi=FL        Optional field list to include for --difa comparison
      --difa_info1=FL  file 1 info fields to add with the --difa difference
      --difa_info2=FL  file 2 info fields to add with the --difa difference
      --difa_seq={0,1} Compare the same file sequentially [default: 0]
      --difa_ofd={0,1} Compare only first file 2 duplicate key [default: 0]
      --difa_ci={0,1}  Case insensitive comparison of fields [default: 0]
      --difa_tr={0,1}  Trim all fields before the comparison [default: 0]
      --difa_fun=file  Use optional configuration file for difa functions
                       e.g. --difa_fun=difa_functions.txt
      --difa_level=N   N=0: Show only differences [default]
                       N=1: + no differences for all records           [0+1]
                       N=2: + no differences only for equal records    [0+2]
                       N=3: + only record keys for all records         [0+3]
                       N=4: + only record keys for equal records       [0+4]
                       N=5: + record keys only in file 1 or in file 2  [0+5]
                       N=6: = difa_level 1 + difa_level 5              [1+5]
                       N=7: = difa_level 2 + difa_level 5              [2+5]
                       N=8: = difa_level 3 + difa_level 5              [3+5]
                       N=9: = difa_level 4 + difa_level 5              [4+5]

  -d, --diff={0,1}     Generate a difference file for values [default: 0]
      --dif1=FIELDNO   The field number of file 1 to compare [default: 0]
                       Use --dif1=0 for the whole line as value. See manual.
      --dif2=FIELDNO   The field number of file 2 to compare [default: 0]
                       Use --dif2=0 for the whole line as value. See manual.

      --condition1=RE  Condition for key1 to be fulfilled [default: 0]
                       RE=<Field No>:~:<regex in double quotes>. See manual.
      --condition2=RE  Condition for key2 to be fulfilled [default: 0]
                       RE=<Field No>:~:<regex in double quotes>. See manual.

      --trim={0,1}     Trim the key [default: 1]
      --ltrim={0,1}    Ltrim the key [default: 0]
      --rtrim={0,1}    Rtrim the key [default: 0]
      --upper={0,1}    Set the key to upper case [default: 0]
      --lower={0,1}    Set the key to lower case [default: 0]
      --utf81={0,1}    For substring use with UTF-8 file 1 [default: 0]
      --utf82={0,1}    For substring use with UTF-8 file 2 [default: 0]
      --debug={0,1}    Generate debug files [default: 0]
      --largefiles=N   Split file into pieces of N megabytes [default: 300]
  -?, --help           Display this help and exit
      --version        Output version information and exit


Notes
  You can use -, -- or / as first option character(s).
  E.g. for the option -d, --diff={0,1} valid alternatives are
  -diff=1, --diff=1, /diff=1
  {0,1} means: Use "0" for No (False) or "1" for Yes (True).
  Using the {0,1} or {0,1,2} options without values means "1".
  For example, you can use either --diff=1 or simply --diff
  For the short option you can use -d, -d=1 or -d 1

Simple Usage
  Key files contain the keys.
  Result output of the key files in sorted order (if keys exist):
  key in both files => File: @key_both_in_file1_and_file2@
  key only in file1 => File: @key_only_in_file1@
  key only in file2 => File: @key_only_in_file2@

  E.g.
  File numbers1.txt with content:
  9
  4

  File numbers2.txt with content:
  2
  9

  Example 1 (example1.cmd):
  :: Most basic example: Compare keys of first field with FS white space:
  morvane numbers1.txt numbers2.txt

  => Result output of key files:
  @key_both_in_file1_and_file2@ with content:
  9
  @key_only_in_file1@ with content:
  4
  @key_only_in_file2@ with content:
  2

  Further, key files should normally not contain any duplicates so they are
  written (if any) to @key_file1_duplicates@ and @key_file2_duplicates@

  Value files contain the whole line where the key occurs.
  Result output of the value files in original order (if values exist):
  key in both files => Values of file1: @key_both_in_file1_and_file2_values_file1@
  key in both files => Values of file2: @key_both_in_file1_and_file2_values_file2@
  key only in file1 => Values of file1: @key_only_in_file1_values@
  key only in file2 => Values of file2: @key_only_in_file2_values@

  Value files are interesting if the files contain more than one field.

  Example 2 (example2.cmd):
  :: Field separator: Tab, Key: Field "last_name", values, one header line:
  morvane names1.txt names2.txt --fs=\t --key=fname=last_name -v -h=1

Advanced usage
  For even more examples and the complete documentation please see the PDF
  file "morvane_readme.pdf" shipped with this product.

Output files
  These output files will be created and deleted with program start:
  Note that any existing files will be overwritten, without warning.
  Key files (if results exist):
      @key_both_in_file1_and_file2@, @key_only_in_file1@, @key_only_in_file2@
      @key_file1_duplicates@, @key_file2_duplicates@
  Value files (if requested and if results exist):
      @key_both_in_file1_and_file2_values_file1@, @key_both_in_file1_and_file2_values_file2@
      @key_only_in_file1_values@, @key_only_in_file2_values@
  Join files (if requested and if results exist):
      @joined_key_both_in_file1_and_file2_values@
      @joined_key_file1_leftjoin_values@
  Difference files (if requested and if results exist):
      @diff_values_file@, @diff_fields_file@
      @diff_file1@, @diff_file2@
  Debug files (if requested and if results exist):
      @debug_key_file1@, @debug_key_file2@
      @debug_file1_or_file2@, @debug_file1_xor_file2@
      @debug_values_file1_skipped@, @debug_values_file2_skipped@
      @debug_file1_unique_keys@, @debug_file2_unique_keys@
)TEXT";

// Ties a placeholder to the member that holds the file name. It stores which member to read, not
// its value, so the table can be a compile-time constant shared by all runs.
struct NamePlaceholder {
  // The text between the two @ signs, without them. It is compared exactly, including case.
  std::string_view name;
  // Applied to state.names while printing, so a name assigned or changed before the call is the
  // one shown.
  const std::string ResultNames::*member;
};

// Each placeholder used in the texts needs a row here. A missing or misspelled one raises no
// error: it is printed literally with its @ signs. Names may begin alike, as key_only_in_file1 and
// key_only_in_file1_values do, because whole names are compared. The order of the rows does not
// matter as long as no name occurs twice.
constexpr NamePlaceholder kNamePlaceholders[] = {
    {"key_both_in_file1_and_file2", &ResultNames::key_both_in_file1_and_file2},
    {"key_only_in_file1", &ResultNames::key_only_in_file1},
    {"key_only_in_file2", &ResultNames::key_only_in_file2},
    {"key_file1_duplicates", &ResultNames::key_file1_duplicates},
    {"key_file2_duplicates", &ResultNames::key_file2_duplicates},
    {"key_both_in_file1_and_file2_values_file1", &ResultNames::key_both_in_file1_and_file2_values_file1},
    {"key_both_in_file1_and_file2_values_file2", &ResultNames::key_both_in_file1_and_file2_values_file2},
    {"key_only_in_file1_values", &ResultNames::key_only_in_file1_values},
    {"key_only_in_file2_values", &ResultNames::key_only_in_file2_values},
    {"joined_key_both_in_file1_and_file2_values", &ResultNames::joined_key_both_in_file1_and_file2_values},
    {"joined_key_file1_leftjoin_values", &ResultNames::joined_key_file1_leftjoin_values},
    {"diff_values_file", &ResultNames::diff_values_file},
    {"diff_fields_file", &ResultNames::diff_fields_file},
    {"diff_file1", &ResultNames::diff_file1},
    {"diff_file2", &ResultNames::diff_file2},
    {"debug_key_file1", &ResultNames::debug_key_file1},
    {"debug_key_file2", &ResultNames::debug_key_file2},
    {"debug_file1_or_file2", &ResultNames::debug_file1_or_file2},
    {"debug_file1_xor_file2", &ResultNames::debug_file1_xor_file2},
    {"debug_values_file1_skipped", &ResultNames::debug_values_file1_skipped},
    {"debug_values_file2_skipped", &ResultNames::debug_values_file2_skipped},
    {"debug_file1_unique_keys", &ResultNames::debug_file1_unique_keys},
    {"debug_file2_unique_keys", &ResultNames::debug_file2_unique_keys},
};

// Prints `text` line by line with each @member@ replaced by the result file name.
void print_text(RunState& state, std::string_view text) {
  // Declared outside the loop so that its storage is reused from line to line.
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed still counts as a line. Without this step, end + 1 would
    // wrap around to 0 below and the text would be printed again without end.
    if (end == std::string_view::npos) end = text.size();
    std::string_view source = text.substr(start, end - start);
    // Moves past the line feed. After a final line feed start equals text.size(), so no extra
    // empty line is printed; after a last line without one it is size + 1, which ends the loop
    // too.
    start = end + 1;
    line.clear();
    // There is no increment because each pass either leaves the loop or moves i forward, at least
    // to just behind the @ it found. An empty line skips the loop and is printed empty.
    for (size_t i = 0; i < source.size();) {
      size_t at = source.find('@', i);
      // When no @ is left, close takes npos as well, so one test below covers both cases.
      // Searching from at + 1 would then wrap to position 0 and could find an @ that was already
      // handled.
      size_t close = at == std::string_view::npos ? at : source.find('@', at + 1);
      if (close == std::string_view::npos) {
        // No complete pair is left, so the rest is copied as it is, including a single @. A
        // placeholder therefore has to open and close on the same line.
        line.append(source.substr(i));
        break;
      }
      line.append(source.substr(i, at - i));
      std::string_view name = source.substr(at + 1, close - at - 1);
      const NamePlaceholder* found = nullptr;
      for (const NamePlaceholder& placeholder : kNamePlaceholders) {
        // The search runs on after a match, which is harmless as the names in the table differ.
        if (placeholder.name == name) found = &placeholder;
      }
      if (found != nullptr) {
        // The file name goes straight into the output line and i skips the closing @, so an @
        // inside a file name is not taken for a placeholder.
        line.append(state.names.*(found->member));
        i = close + 1;
      } else {
        // Only the opening @ is copied, and the scan resumes right behind it, so the closing @ can
        // still open a real placeholder. In "@x@, @diff_file1@" the names "x" and ", " are both
        // unknown, yet the third @ then starts diff_file1, which is replaced as usual.
        line.push_back('@');
        i = at + 1;
      }
    }
    // The line feed was cut off with the split, so ending the line is left to write_line.
    state.out().write_line(line);
  }
}

}  // namespace

// The version text starts with a line feed, so its first line is empty and sets the output off
// from what stands above it.
void usageprint(RunState& state, bool version) {
  print_text(state, kVersionText);
  if (version) return;
  print_text(state, kUsageText);
}

// Prints the option help alone; for --help the caller has to call usageprint with `version` false
// first.
void optionsprint(RunState& state) { print_text(state, kOptionHelpText); }

}  // namespace morvane
