#include "engine/cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/cli/argparse.h"
#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/test_support.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

using testing_support::write_file;

// Shorthands for what a parse prints after the input file lines.
const std::string kDefaults = R"(--fs=" " --key=1 --largefiles=300 --trim=1)";
// The second line break is the blank line printed after the options, which parse() keeps.
std::string options_line(const std::string& shown) { return "Options: " + shown + "\n\n"; }
// Expected texts built from this hold no "Options:" line, so a case using it also checks that the
// error came before the options were printed. The text has no final line break, because parse()
// appends the error text as it is.
std::string usage_error(const std::string& text) { return "\nERROR: [WRONG USAGE] " + text; }
const std::string kTooFewFiles =
    "ARGV parsing issue.\n\nERROR: [WRONG USAGE] too many or too few input files.";
// Both file errors are compared as one string of printed lines and error text, so these tests do
// not tell which of the two carries the first line.
const std::string kNotFound =
    "ARGV parsing issue.\n\nERROR: [FILE NOT FOUND] input file(s) not found.";

// Tests using this fixture share no state: gtest builds a new object for each of them, and parse()
// also resets the run state between the cases of one test.
class OptionsTest : public testing_support::WorkingFolderTest {
 protected:
  // The base class goes first, since the relative names written here must land in the folder that
  // the tests later use to build absolute names. "A.txt" has the content of "a.txt" under a name
  // that differs only in case, which the same-file test needs. "missing.txt" must not be created
  // here, as a case relies on its absence.
  void SetUp() override {
    WorkingFolderTest::SetUp();
    write_file("a.txt", "1\n");
    write_file("b.txt", "2\n");
    write_file("A.txt", "1\n");
  }

  // Parses `args` and tells what happened: the printed lines after the input file lines, then
  // the text of a usage error, or which text ended the run.
  std::string parse(const std::vector<std::string>& args) {
    // The parser expects the program path as argument 0, so the cases can leave it out.
    std::vector<std::string> argv{"morvane"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Without a fresh state, options stored by one case would still be there for the next one in
    // the same table.
    state_ = RunState();
    testing_support::StdoutCapture capture;
    std::string ending;
    try {
      parse_command_line(state_, argv);
    } catch (const EngineError& error) {
      // The parser throws the error text and leaves printing it to the caller, so it has to be
      // taken from the exception and not from the captured output.
      ending = error.text();
    } catch (const RunStop& stop) {
      // The exit status becomes part of the result, so a case expecting "[stop 0] help" fails if
      // the status changes.
      ending = "[stop " + std::to_string(stop.status()) + "]";
    }
    // The capture ends after the handlers, so lines printed before an exception are collected as
    // well.
    std::string printed = capture.finish();
    std::string shown;
    size_t start = 0;
    while (start < printed.size()) {
      size_t end = printed.find('\n', start);
      std::string line = printed.substr(start, end - start);
      start = end + 1;
      // Only a prefix match drops a line. "ARGV parsing issue." lacks the bracket and stays, and
      // so does the same-file warning, which has "ARGV[2]" further along.
      if (line.rfind("ARGV[", 0) == 0) continue;
      shown += line + "\n";
    }
    if (ending.rfind("[stop", 0) == 0) {
      // Name the text that ended the run instead of repeating it.
      if (shown.find("OPTIONS: Details") != std::string::npos) return ending + " help";
      // The order of these checks matters because the texts contain each other: help output starts
      // with the usage text, and the usage text starts with the version lines. The longest text is
      // therefore looked for first; testing for the version earlier would report "version" for all
      // three.
      if (shown.find("USAGE: morvane") != std::string::npos) return ending + " usage";
      if (shown.find(". Version 3.5.2.8 20240401") != std::string::npos) {
        return ending + " version";
      }
    }
    // A stop whose text was not recognised also ends up here, so the failure message shows
    // everything that was printed.
    return shown + ending;
  }

  // Holds the result of the latest parse() for tests that check the stored options or arguments.
  // The next parse() overwrites it.
  RunState state_;
};

TEST_F(OptionsTest, ParsesSpellingsValuesAndDefaults) {
  const std::string diff_on = options_line("--dif1=0 --dif2=0 --diff=1 " + kDefaults);
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"a.txt", "b.txt"}, options_line(kDefaults)},
      // Every spelling of a switch switches it on; names are not case sensitive.
      {{"a.txt", "b.txt", "-d"}, diff_on},
      {{"a.txt", "b.txt", "--diff"}, diff_on},
      {{"a.txt", "b.txt", "/diff"}, diff_on},
      {{"a.txt", "b.txt", "-diff"}, diff_on},
      {{"a.txt", "b.txt", "--diff=1"}, diff_on},
      {{"a.txt", "b.txt", "-d=1"}, diff_on},
      {{"a.txt", "b.txt", "-d", "1"}, diff_on},
      {{"-d", "1", "a.txt", "b.txt"}, diff_on},
      {{"a.txt", "b.txt", "--DIFF"}, diff_on},
      {{"a.txt", "b.txt", "--diff", "--diff"}, diff_on},
      // The word after a short option is a file when only the two files remain.
      {{"-v", "a.txt", "b.txt"}, options_line(kDefaults + " --value=1")},
      {{"-k", "3", "a.txt", "b.txt"},
       options_line(R"(--fs=" " --key=3 --largefiles=300 --trim=1)")},
      {{"a.txt", "-k", "3", "b.txt"}, kTooFewFiles},
      {{"a.txt", "b.txt", "-K", "2", "-f", "X"},
       options_line("--fs=X --key=2 --largefiles=300 --trim=1")},
      // Values keep their case; a blank in a value is shown in double quotes.
      {{"a.txt", "b.txt", "--fs=[ ]", "--KEY=fname=Last"},
       options_line(R"(--fs="[ ]" --key=fname=Last --largefiles=300 --trim=1)")},
      {{"a.txt", "b.txt", "--key=FNAME=x"}, usage_error("option not allowed: --key=FNAME=x")},
      {{"a.txt", "b.txt", "--largefiles=200b"},
       options_line(R"(--fs=" " --key=1 --largefiles=200b --trim=1)")},
      {{"a.txt", "b.txt", "--largefiles=200B"},
       options_line(R"(--fs=" " --key=1 --largefiles=200B --trim=1)")},
      {{"a.txt", "b.txt", "--largefiles=0"}, usage_error("option not allowed: --largefiles=0")},
      {{"a.txt", "b.txt", "-j"}, usage_error("option not allowed: -j")},
      {{"a.txt", "b.txt", "--difa_level"}, usage_error("option not allowed: --difa_level")},
      {{"a.txt", "b.txt", "--difa_level=10"}, usage_error("option not allowed: --difa_level=10")},
      {{"a.txt", "b.txt", "--fs="}, usage_error("option not allowed: --fs=")},
      {{"a.txt", "b.txt", "--"}, usage_error("option not allowed: --")},
      // Options are checked in natural order of their texts: "--" sorts before "-d".
      {{"a.txt", "b.txt", "--diff", "--diff=1"},
       usage_error("duplicate option not allowed: --diff=1")},
      {{"a.txt", "b.txt", "-d", "--diff"}, usage_error("duplicate option not allowed: -d")},
      {{"a.txt", "b.txt", "-d", "2", "-x"}, usage_error("option not allowed: -d 2")},
      // Shown while another option holds a value.
      {{"a.txt", "b.txt", "--join"},
       options_line(R"(--fs=" " --join=1 --joinhint=1 --key=1 --largefiles=300 --trim=1)")},
      // General and file-specific options.
      {{"a.txt", "b.txt", "--fs=,"}, options_line("--fs=, --key=1 --largefiles=300 --trim=1")},
      {{"a.txt", "b.txt", "--fs1=,", "--fs2=;"},
       options_line("--fs1=, --fs2=; --key=1 --largefiles=300 --trim=1")},
      {{"a.txt", "b.txt", "--fs=,", "--fs1=;"},
       usage_error("general and specific option not allowed for --fs")},
      {{"a.txt", "b.txt", "--fs1=,"}, usage_error("too few specific options for --fs")},
      {{"a.txt", "b.txt", "--key2=3"}, usage_error("too few specific options for --key")},
      {{"a.txt", "b.txt", "--header1=1"}, usage_error("too few specific options for --header")},
      // Without input files.
      {{}, "[stop 0] usage"},
      {{"--help"}, "[stop 0] help"},
      {{"-?"}, "[stop 0] help"},
      {{"/help"}, "[stop 0] help"},
      {{"--help=1", "--version"}, "[stop 0] help"},
      {{"--version"}, "[stop 0] version"},
      {{"-version"}, "[stop 0] version"},
      {{"--key=2"},
       usage_error("without arguments the only allowed options are --help and --version.")},
      {{"--key=2", "--fs=,"},
       usage_error("without arguments the only allowed options are --help and --version.")},
      {{"--help=0"},
       usage_error("without arguments the only allowed options are --help and --version.")},
      {{"--bogus"}, usage_error("option not allowed: --bogus")},
      // With input files.
      {{"a.txt", "b.txt", "--help"}, "[stop 0] help"},
      {{"a.txt", "b.txt", "--version=1"}, "[stop 0] version"},
      {{"a.txt", "b.txt", "--version", "--bogus"}, usage_error("option not allowed: --bogus")},
      {{"a.txt", "b.txt", "--version", "--fs1=,"}, "[stop 0] version"},
      // The files are counted and checked before any option.
      {{"a.txt"}, kTooFewFiles},
      {{"a.txt", "--help"}, kTooFewFiles},
      {{"a.txt", "b.txt", "A.txt"}, kTooFewFiles},
      {{"a.txt", "missing.txt", "--help"}, kNotFound},
      // Where "/" separates folders, an argument that names an existing file or holds a second
      // "/" before its first "=" is a file.
      {{"a.txt", "b.txt", "/print=file1"},
       options_line(R"(--fs=" " --key=1 --largefiles=300 --print=file1 --trim=1)")},
      {{"a.txt", "b.txt", "/fs=/"}, options_line("--fs=/ --key=1 --largefiles=300 --trim=1")},
      {{"a.txt", "b.txt", "/nothing.txt"}, usage_error("option not allowed: /nothing.txt")},
      {{"a.txt", "/no/such/file.txt"}, kNotFound},
      // A lone "-" is standard input, a file argument: at most one of the two.
      {{"-", "b.txt", "-d"},
       options_line(R"(--dif1=0 --dif2=0 --diff=1 --fs=" " --key=1 --largefiles=300 --trim=1)")},
      {{"a.txt", "-", "-k", "2"}, options_line("--fs=\" \" --key=2 --largefiles=300 --trim=1")},
      {{"-", "-"},
       "ARGV parsing issue.\n\nERROR: [WRONG USAGE] standard input (-) can be only one of the two "
       "input files."},
      {{"-", "b.txt", "-"}, kTooFewFiles},
      {{"-"}, kTooFewFiles},
      {{"--", "b.txt", "a.txt"}, usage_error("option not allowed: --")},
  };
  for (const Case& c : cases) {
    std::string args;
    for (const std::string& a : c.args) args += " " + a;
    EXPECT_EQ(parse(c.args), c.expected) << "args:" << args;
  }
}

TEST_F(OptionsTest, KeepsOnlyTheInputFilesAsArguments) {
  std::string absolute = (folder_ / "a.txt").string();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> argv;
  } cases[] = {
      {{"-k", "3", "a.txt", "b.txt", "-v"}, {"morvane", "a.txt", "b.txt"}},
      {{absolute, "b.txt", "/diff"}, {"morvane", absolute, "b.txt"}},
      {{"-v", "a.txt", "-"}, {"morvane", "a.txt", "-"}},
  };
  for (const Case& c : cases) {
    parse(c.args);
    EXPECT_EQ(state_.argv, c.argv) << "first argument: " << c.args[0];
    EXPECT_EQ(state_.input1.name, c.argv[1]);
    EXPECT_EQ(state_.input2.name, c.argv[2]);
    EXPECT_EQ(state_.input1.standard_input, c.argv[1] == "-");
    EXPECT_EQ(state_.input2.standard_input, c.argv[2] == "-");
  }
  // A file named "-" is read by another name of it; the two are not the same file either.
  write_file("-", "x\n");
  parse({"./-", "-"});
  EXPECT_FALSE(state_.input1.standard_input);
  EXPECT_TRUE(state_.input2.standard_input);
  EXPECT_EQ(state_.argparse_warning, "");
}

// Covers the ways a value gets into the store. "--key=2" is passed on to "--key1" and "--key2",
// whose own default would be 1, and "-h=1" reaches "--header1" the same way. The rest come from
// the defaults in the table.
TEST_F(OptionsTest, StoresDerivedAndDefaultValues) {
  parse({"a.txt", "b.txt", "--key=2", "-h=1"});
  // This refers into state_, so it has to be read before the second parse() below replaces the
  // contents.
  const OptionStore& store = state_.OPTION_VALUES;
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"--key", "2"},
                                                        {"--key1", "2"},
                                                        {"--key2", "2"},
                                                        {"--header1", "1"},
                                                        {"--fs1", " "},
                                                        {"--print", "0"},
                                                        {"--joinhint", "1"},
                                                        {"--largefiles", "300"}}) {
    EXPECT_EQ(store.get(key), value) << key;
  }
  // No default: absent unless given.
  for (const char* key : {"--dife", "--difi", "--difa_info1", "--difa_fun"}) {
    // An absent option differs from one that holds "0", hence has() and not a comparison of
    // values.
    EXPECT_FALSE(store.has(key)) << key;
  }
  // A general option whose specific options were given stays absent.
  parse({"a.txt", "b.txt", "--key1=2", "--key2=3"});
  // The table gives "--key" the default 1, yet it is not filled in once both file-specific options
  // are given.
  EXPECT_FALSE(state_.OPTION_VALUES.has("--key"));
  EXPECT_EQ(state_.OPTION_VALUES.get("--key2"), "3");
}

// An option that cannot be combined with another that holds a given value. A switch that is
// given and on moves the other option off its default instead (--ltrim turns --trim off), but
// only when that option was left at its default.
TEST_F(OptionsTest, InterferingOptions) {
  // The condition of "--join1" has two parts that must both hold. Alone, "--join1=2" meets
  // "--join" and "--joinleft" at 0 and is refused, with the error naming both. Adding "--joinleft"
  // makes one part false, so the run goes on and "--join" stays 0. Likewise "--difa_seq" accepts
  // level 4 but not 5, because its row lists the levels 5 to 9.
  struct Case {
    std::vector<std::string> args;
    std::string expected;                                     // error text, or "" for success
    std::vector<std::pair<std::string, std::string>> values;  // store entries after success
  } cases[] = {
      {{"--ltrim"}, "", {{"--trim", "0"}, {"--ltrim", "1"}}},
      {{"--rtrim", "--ltrim"}, "", {{"--trim", "0"}}},
      {{"--trim=1", "--ltrim"}, usage_error("interfering options: --ltrim=1 and --trim=1"), {}},
      {{"--trim=0", "--ltrim"}, "", {{"--trim", "0"}}},
      {{"--difa_ci"}, "", {{"--difa", "1"}}},
      {{"--difa_tr", "--difa_ofd"}, "", {{"--difa", "1"}}},
      {{"--difa=0", "--difa_ci"}, usage_error("interfering options: --difa_ci=1 and --difa=0"), {}},
      // --difa_level is examined before --difa_seq switches --difa on.
      {{"--difa_seq", "--difa_level=3"},
       usage_error("interfering options: --difa_level=3 and --difa=0"),
       {}},
      {{"--difa", "--difa_seq", "--difa_level=5"},
       usage_error("interfering options: --difa_seq=1 and --difa_level=5"),
       {}},
      {{"--difa", "--difa_seq", "--difa_level=4"}, "", {{"--difa_level", "4"}}},
      {{"--dife=3", "--difi=4", "--difa"},
       usage_error("interfering options: --dife=3 and --difi=4"),
       {}},
      {{"--difa_info1=line"},
       usage_error("interfering options: --difa_info1=line and --difa=0"),
       {}},
      {{"--join1=2"}, usage_error("interfering options: --join1=2 and --join=0+--joinleft=0"), {}},
      {{"--join1=2", "--joinleft"}, "", {{"--join1", "2"}, {"--join", "0"}}},
      {{"--join2=3", "--join"}, "", {{"--join2", "3"}}},
      {{"--value1=2"}, usage_error("interfering options: --value1=2 and --value=0"), {}},
      {{"--value1=2", "-v"}, "", {{"--value1", "2"}}},
      {{"--upper", "--lower"}, usage_error("interfering options: --lower=1 and --upper=1"), {}},
      {{"--tabcon", "--conuni"}, usage_error("interfering options: --conuni=1 and --tabcon=1"), {}},
      {{"--diff=0", "--dif1=2"}, usage_error("interfering options: --dif1=2 and --diff=0"), {}},
      // A given switch moves the option it interferes with whatever value it was given.
      {{"--ltrim=0"}, "", {{"--trim", "0"}}},
      {{"--difa_ci=0"}, "", {{"--difa", "1"}}},
  };
  for (const Case& c : cases) {
    // The files come first in each command line, so the cases list only options.
    std::vector<std::string> args{"a.txt", "b.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string name;
    for (const std::string& a : c.args) name += " " + a;
    std::string outcome = parse(args);
    if (!c.expected.empty()) {
      EXPECT_EQ(outcome, c.expected) << "args:" << name;
      // After an expected error there are no store entries to compare.
      continue;
    }
    // On success only the absence of an error is checked, not the option line; the outcome is
    // added to the message because it holds the error text.
    EXPECT_EQ(outcome.find("ERROR"), std::string::npos) << "args:" << name << "\n" << outcome;
    for (const auto& [key, value] : c.values) {
      EXPECT_EQ(state_.OPTION_VALUES.get(key), value) << "args:" << name << " key " << key;
    }
  }
}

// The warning follows the option line and does not end the run. "a.txt" and "./a.txt" are
// recognised as one file although their spellings differ, while "A.txt" gives no warning despite
// its equal content. "--difa_seq" silences the warning through the last field of its table row.
TEST_F(OptionsTest, SameFileWarning) {
  const std::string line = options_line(kDefaults);
  std::string absolute = (folder_ / "a.txt").string();
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"a.txt", "./a.txt"},
       line + "WARNING: [SAME FILE] file ARGV[2]=./a.txt is the same as ARGV[1]=a.txt\n"},
      {{absolute, "a.txt"},
       line + "WARNING: [SAME FILE] file ARGV[2]=a.txt is the same as ARGV[1]=" + absolute + "\n"},
      // File names are case sensitive here.
      {{"a.txt", "A.txt"}, line},
      {{"a.txt", "b.txt"}, line},
      // Comparing a file with itself on purpose.
      {{"a.txt", "a.txt", "--difa_seq"},
       options_line(R"(--difa_seq=1 --fs=" " --key=1 --largefiles=300 --trim=1)")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.args), c.expected) << "files: " << c.args[0] << " " << c.args[1];
  }
}

// With "--debug=1" the line also shows options it otherwise leaves out, such as "--version=0" and
// the "--fs1" and "--fs2" values taken from "--fs". Only a sample is looked for, so a new table
// row does not break this test.
TEST_F(OptionsTest, DebugShowsEveryOption) {
  std::string shown = parse({"a.txt", "b.txt", "--fs=,", "--debug=1"});
  // The leading blank makes each entry match from its start; even the first one has it, after
  // "Options:".
  for (const char* entry : {" --fs=,", " --fs1=,", " --fs2=,", " --debug=1", " --condition1=0",
                            " --version=0", " --value2=0"}) {
    EXPECT_NE(shown.find(entry), std::string::npos) << entry << " missing in " << shown;
  }
}

}  // namespace
}  // namespace morvane
