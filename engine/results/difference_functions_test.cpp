#include "engine/results/difference_functions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/common/errors.h"
#include "engine/common/output.h"
#include "engine/common/test_support.h"

namespace morvane {
namespace {

using testing_support::StdoutCapture;
using testing_support::visible;
using testing_support::WorkingFolderTest;
using testing_support::write_file;

const std::string kHeader =
    "comment\tfieldname1\tfunction1\tparam1\tvalue1\tfieldname2\tfunction2\tparam2\tvalue2\n";

// The value after one file-1 function of field "f".
std::string apply(const std::string& function, const std::string& param, const std::string& value,
                  bool utf8 = false) {
  DifaFunctionFile file(
      "rules.txt", parse_difa_fun_text(kHeader + "\tf\t" + function + "\t" + param + "\n", false),
      DifaFunctionOptions(), OutputFile::standard_output());
  std::string result = value;
  file.function_values_test(file.rules().at(0).side1, "f", utf8, &result);
  return result;
}

TEST(DifaFunctions, EachFunctionWithItsParameters) {
  struct Case {
    const char* function;
    const char* param;
    const char* value;
    bool utf8;
    const char* expected;
  } cases[] = {
      {"leftpad", "5,0", "42", false, "00042"},
      {"leftpad", "5,0", "123456", false, "123456"},        // never cut
      {"leftpad", "3,ab", "x", false, "ababx"},             // a pad text of several characters
      {"leftpad", "5,", "42", false, "42"},                 // no pad text: nothing to put
      {"leftpad", "3,0", "\xC3\xA4x", false, "\xC3\xA4x"},  // three bytes
      {"leftpad", "3,0", "\xC3\xA4x", true, "0\xC3\xA4x"},  // two characters
      {"rightpad", "3,x", "ab", false, "abx"},
      {"rightpad", "3,.", "\xC3\xA9", false, "\xC3\xA9."},
      {"rightpad", "3,.", "\xC3\xA9", true, "\xC3\xA9.."},
      {"replace", "a,b", "banana", false, "bbnbnb"},
      {"replace", "a,b,1", "banana", false, "bbnana"},  // maximum count
      {"replace", "(x)(y),$2$1", "xyxy", false, "yxyx"},
      {"replace", "`,,.", "1,5", false, "1.5"},  // a backquote keeps the comma in parameter 1
      {"replace", "a,a", "banana", false, "banana"},
      {"replace", ",z", "q", false, "q"},         // an empty pattern leaves a value unchanged ...
      {"replace", ",z", "", false, "z"},          // ... but fills an empty one
      {"replace", "x*,-", "abc", false, "-abc"},  // an empty match ends the replacements
      {"replace", "b*,-", "bbc", false, "--c"},
      {"match", "[0-9]+", "ab12cd34", false, "12"},
      {"match", "([a-z]+)([0-9]+),2+1", "ab12", false, "12ab"},
      {"match", "[0-9]+", "abc", false, ""},   // no match empties the value
      {"match", "(a)|(b),2", "a", false, ""},  // a group that took no part adds nothing
      {"trim", "", "  a b  ", false, "a b"},
      {"trim", "", "\ta\t", false, "\ta\t"},  // tabs stay
      {"ltrim", "", "  a b  ", false, "a b  "},
      {"rtrim", "", "  a b  ", false, "  a b"},
      {"lower", "", "AbC\xC3\x84", false, "abc\xC3\x84"},
      {"upper", "", "aBc", false, "ABC"},
      {"prefix", "\\t", "x", false, "\tx"},
      {"prefix", "a\\\\b", "x", false, "a\\bx"},
      {"prefix", "\\x", "y", false, "\\xy"},  // any other backslash stays
      {"suffix", "\\\\", "x", false, "x\\"},
      {"suffix", "`,x", "a", false, "a,x"},
      {"sort", ";", "b;a;b", false, "a;b"},
      {"sort", "`,", "10,9,10,x", false, "9,10,x"},  // natural order
      {"sort", " ", "c  b\ta", false, "a b c"},      // a blank splits at white space
      {"sort", "--", "b--a--b", false, "a--b"},      // a longer separator is a pattern
      {"sort", ";", "", false, ""},
      {"sort", "", "b;a", false, "b;a"},  // no separator: one part
      {"frobnicate", "1", "x", false, "x"},
      {"Upper", "", "x", false, "x"},  // names are exact
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visible(apply(c.function, c.param, c.value, c.utf8)), visible(c.expected))
        << c.function << " " << c.param << " on " << visible(c.value);
  }
}

TEST(DifaFunctions, ReplaceAndMatchTraceAtDebugLevels) {
  for (int debug : {0, 1, 2}) {
    DifaFunctionOptions options;
    options.debug = debug;
    DifaFunctionFile file("rules.txt",
                          parse_difa_fun_text(kHeader + "\tf\treplace\ta,b\n\tf\tmatch\tb+\n"
                                                        "\tf\tupper\n",
                                              false),
                          options, OutputFile::standard_output());
    StdoutCapture capture;
    std::string value = "aax";
    for (const DifaRule& rule : file.rules())
      file.function_values_test(rule.side1, "f", false, &value);
    EXPECT_EQ(value, "BB");
    EXPECT_EQ(capture.finish(), debug == 0
                                    ? ""
                                    : "function replace with param from: #a# and to: #b# and "
                                      "max_replacements: 0\n"
                                      "field f before function replace: #aax#\n"
                                      "field f after function replace:  #bbx#\n"
                                      "changed\n"
                                      "function match with param matchvalue: #b+# and grouping: 0\n"
                                      "field f before function match: #bbx#\n"
                                      "field f after function match:  #bb#\n"
                                      "changed\n")
        << "debug " << debug;
  }
}

TEST(DifaFunctions, RulesApplyInLineOrderUntilTheValuesAgree) {
  const std::string rules = kHeader +
                            // cumulative: 7 -> 0007 -> N0007
                            "\tc\tleftpad\t4,0\t\tc\n"
                            "\tc\tprefix\tN\n"
                            // a file-2 function only
                            "\t\t\t\t\tz\tlower\n"
                            // equal values; a later rule is not looked at once they agree
                            "\tv\t\t\t\tv\t\t\tn/a\n"
                            "\tv\tsuffix\t!\n"
                            // "*" on both sides; both values empty never declare a pair equal
                            "\t*\t\t\tq\t*\t\t\tr\n"
                            "\te\t\t\t\te\n";
  DifaFunctionFile file("rules.txt", parse_difa_fun_text(rules, false), DifaFunctionOptions(),
                        OutputFile::standard_output());
  struct Case {
    const char* name1;
    const char* value1;
    const char* name2;
    const char* value2;
    const char* after1;
    const char* after2;
  } cases[] = {
      {"c", "7", "c", "N0007", "N0007", "N0007"},
      {"c", "7", "d", "x", "N0007", "x"},  // file-1 functions do not look at fieldname2
      {"z", "ab", "z", "AB", "ab", "ab"},
      {"v", "", "v", "n/a", "n/a", "n/a"},
      {"v", "", "v", "N/A", "!", "N/A"},  // not the pair: the suffix rule applies
      {"any", "q", "other", "r", "r", "r"},
      {"e", "", "e", "x", "", "x"},
      {"same", "s", "same", "s", "s", "s"},  // equal from the start: nothing runs
  };
  for (const Case& c : cases) {
    std::string v1 = c.value1, v2 = c.value2;
    file.function_values_execute(c.name1, &v1, c.name2, &v2);
    EXPECT_EQ(v1 + "|" + v2, std::string(c.after1) + "|" + c.after2)
        << c.name1 << "=" << c.value1 << " " << c.name2 << "=" << c.value2;
  }
}

// One line per rule: line, the two sides (field:function:param) and the two values.
std::string dump(const std::vector<DifaRule>& rules) {
  std::string out;
  for (const DifaRule& rule : rules) {
    out += std::to_string(rule.line) + "[" + rule.side1.fieldname + ":" + rule.side1.function +
           ":" + rule.side1.param + "|" + rule.side2.fieldname + ":" + rule.side2.function + ":" +
           rule.side2.param + "|" + rule.value1 + "|" + rule.value2 + "]";
  }
  return out;
}

TEST(LoadDifaFunFile, ColumnsCommentsAndLineEnds) {
  struct Case {
    const char* text;
    bool difa_ci;
    const char* rules;
  } cases[] = {
      {"", false, ""},
      // columns in any order, an extra column, a repeated name (the later counts)
      {"x\tvalue2\tfieldname1\tparam2\tcomment\tfunction1\tparam1\tvalue1\tfieldname2\tfunction2"
       "\tvalue2\n"
       "1\tignored\ta\tp2\t\tf1\tp1\tv1\tb\tf2\tV2\n",
       false, "2[a:f1:p1|b:f2:p2|v1|V2]"},
      // comments, a comment not at the start, short lines and empty lines
      {"comment\tfieldname1\tfieldname2\tfunction1\tfunction2\tparam1\tparam2\tvalue1\tvalue2\n"
       "#off\ta\n"
       " #on\ta\n"
       "\n"
       "\tb\tc\n",
       false, "3[a::|::||]4[::|::||]5[b::|c::||]"},
      // CR, LF and CR LF, mixed; a last line without its end
      {"comment\tfieldname1\tfieldname2\tfunction1\tfunction2\tparam1\tparam2\tvalue1\tvalue2\r"
       "\ta\r\n\tb\n\r\tc",
       false, "2[a::|::||]3[b::|::||]4[::|::||]5[c::|::||]"},
      // --difa_ci lowers parameters and values, never names
      {"comment\tfieldname1\tfieldname2\tfunction1\tfunction2\tparam1\tparam2\tvalue1\tvalue2\n"
       "\tAb\tCd\tReplace\tprefix\tX,Y\tZ\tN/A\tM\n",
       true, "2[Ab:Replace:x,y|Cd:prefix:z|n/a|m]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dump(parse_difa_fun_text(c.text, c.difa_ci)), c.rules) << visible(c.text);
  }
}

TEST(LoadDifaFunFile, MandatoryColumnsInTheirOrder) {
  struct Case {
    const char* header;
    const char* missing;
  } cases[] = {
      {"comment\tfieldname1\tfunction1\tparam1\tvalue1\tfieldname2\tfunction2\tparam2", "value2"},
      {"comment\tfieldname1\tfunction1\tparam1\tfunction2\tparam2\tvalue2", "fieldname2"},
      {"fieldname1\tfieldname2\tfunction1\tfunction2\tparam1\tparam2\tvalue1\tvalue2", "comment"},
      {"comment\tfieldname1\tfieldname2\tfunction1\tfunction2\tparam1\tparam2\tvalue1\tValue2",
       "value2"},
      {"\n", "comment"},
  };
  for (const Case& c : cases) {
    try {
      parse_difa_fun_text(std::string(c.header) + "\n", false);
      ADD_FAILURE() << c.header;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.text(),
                std::string("ERROR: [WRONG USAGE] mandatory field \"") + c.missing + "\" not found")
          << c.header;
      EXPECT_TRUE(error.remove_old_results());
    }
  }
}

TEST(LoadDifaFunFile, PatternsAreCheckedWhenLoaded) {
  struct Case {
    const char* rule;
    const char* message;
  } cases[] = {
      {"\tf\treplace\t[b-a],x\n", "\"[b-a]\" in --difa_fun line 3"},
      {"\tf\tmatch\t(a\n", "\"(a\" in --difa_fun line 3"},
      {"\t\t\t\t\tf\tsort\t[z-a]\n", "\"[z-a]\" in --difa_fun line 3"},
  };
  for (const Case& c : cases) {
    try {
      parse_difa_fun_text(kHeader + "\tok\treplace\ta,b\n" + c.rule, false);
      ADD_FAILURE() << c.rule;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.text().rfind("ERROR: [WRONG USAGE] invalid regular expression ", 0), 0u)
          << error.text();
      EXPECT_NE(error.text().find(c.message), std::string::npos) << error.text();
    }
  }
  // A replacement equal to its pattern changes nothing and is never compiled.
  EXPECT_EQ(parse_difa_fun_text(kHeader + "\tf\treplace\t[b-a],[b-a]\n", false).size(), 1u);
}

class DifaFunFileTest : public WorkingFolderTest {};

TEST_F(DifaFunFileTest, SkippedValuesLinesAtDebugTwo) {
  write_file("rules.txt", kHeader + "#\ta\t\t\tx\tb\t\t\ty\n\ta\t\t\t\tb\t\t\tN/A\n\n");
  for (int debug : {0, 1, 2}) {
    DifaFunctionOptions options;
    options.debug = debug;
    options.difa_ci = true;
    StdoutCapture capture;
    auto file =
        load_difa_fun_file(folder_path("rules.txt"), options, OutputFile::standard_output());
    EXPECT_EQ(file->shown_name(), "rules.txt");
    EXPECT_EQ(capture.finish(), debug == 2 ? "SKIPPED_VALUES[3][a][][b]: #n/a#\n"
                                             "SKIPPED_VALUES[4][][][]: ##\n"
                                           : "")
        << "debug " << debug;
  }
}

TEST_F(DifaFunFileTest, AFileThatCannotBeReadIsAHostFailure) {
  std::filesystem::create_directory("folder");
  EXPECT_THROW(load_difa_fun_file("folder", DifaFunctionOptions(), OutputFile::standard_output()),
               HostFailure);
  write_file("locked.txt", kHeader);
  chmod("locked.txt", 0);
  if (geteuid() != 0) {  // permissions do not stop root
    EXPECT_THROW(
        load_difa_fun_file("locked.txt", DifaFunctionOptions(), OutputFile::standard_output()),
        HostFailure);
  }
}

TEST_F(DifaFunFileTest, LookupByFolderAndLowerCasedBaseName) {
  std::filesystem::create_directories("data");
  std::filesystem::create_directories("cfg");
  std::filesystem::create_directories("dir.txt");
  write_file("data/rules.txt", "");
  write_file("cfg/rules.txt", "");
  write_file("cfg/Mixed.TXT", "");
  write_file("here.txt", "");
  const std::string cwd = folder_path("");
  struct Case {
    const char* option;
    const char* file1;
    std::string found;  // empty: not found
  } cases[] = {
      {"rules.txt", "data/a.txt", "data/rules.txt"},     // the folder of file 1
      {"./rules.txt", "data/a.txt", "data/rules.txt"},   // "./" counts as no folder
      {"Rules.TXT", "data/a.txt", "data/rules.txt"},     // base name lower-cased
      {"cfg/RULES.txt", "data/a.txt", "cfg/rules.txt"},  // its own folder
      {"cfg/Mixed.TXT", "a.txt", "cfg/Mixed.TXT"},       // as written first
      {"here.txt", "a.txt", cwd + "here.txt"},           // file 1 without a folder
      {"here.txt", "./a.txt", cwd + "here.txt"},
      {"CFG/rules.txt", "a.txt", ""},  // the folder is never lower-cased
      {"rules.txt", "a.txt", ""},
      {"dir.txt", "a.txt", ""},  // a folder is not a function file
      {"cfg/", "a.txt", ""},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(difa_fun_test_for_file(c.option, c.file1), c.found) << c.option;
    } catch (const EngineError& error) {
      EXPECT_EQ(c.found, "") << c.option;
      EXPECT_EQ(error.text(), "ERROR: [FILE NOT FOUND] difa_fun configuration file not found");
    }
  }
}

}  // namespace
}  // namespace morvane
