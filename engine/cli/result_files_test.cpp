#include "engine/cli/result_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/cli/main_flow.h"
#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/test_support.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

using testing_support::exists;
using testing_support::StdoutCapture;
using testing_support::write_file;

class ResultFilesTest : public testing_support::WorkingFolderTest {
 protected:
  // A temporary file of this process ("$<pid>mergekey1tmp.1$") and of another process.
  static std::string own_temporary() {
    // Has to fit the pattern that delete_temporary_files builds: "$", the process id, one of the
    // stems, then ".*$".
    return "$" + std::to_string(host::process_id()) + "mergekey1tmp.1$";
  }
  // The stem is one that set_temporary_names uses too, so only the process id in front tells this
  // file from one of our own.
  static constexpr const char* kOtherTemporary = "$1mergevalue3tmp.1$";

  // A state whose temporary stems are those of this process.
  static RunState state_with_stems() {
    RunState state;
    // Without stems delete_temporary_files skips its searches, and the temporary files in these
    // tests would stay.
    set_temporary_names(state);
    return state;
  }

  static std::vector<std::string> files_here() {
    std::vector<std::string> names = host::find_files("*");
    // Sorted so that the expected lists do not depend on the order in which find_files reports
    // names.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(PathExtensionTest, ExtensionOfTheInputFileName) {
  // The cases cover lower-casing, a name without a dot, a trailing dot, a dot in the folder part
  // only, and several dots, of which the last one counts: "/tmp/x.tar.GZ" gives "gz".
  struct Case {
    std::string file, extension;
  } cases[] = {
      {"Data.CSV", "csv"},   {"list", "txt"},         {"a.", "txt"},    {"a.Txt", "txt"},
      {"dir.x/list", "txt"}, {"/tmp/x.tar.GZ", "gz"}, {"b.dat", "dat"}, {"./names1.txt", "txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_extension(c.file), c.extension) << c.file;
}

TEST(ResultNamesTest, ValueAndJoinNamesTakeTheInputExtensions) {
  RunState state;
  state.argv = {"morvane", "a.CSV", "b.dat"};
  assign_result_names(state);
  const ResultNames& n = state.names;
  EXPECT_EQ(n.key_both_in_file1_and_file2_values_file1, "file1_and_file2_values_file1.csv");
  EXPECT_EQ(n.key_both_in_file1_and_file2_values_file2, "file1_and_file2_values_file2.dat");
  EXPECT_EQ(n.key_only_in_file1_values, "only_in_file1_values.csv");
  EXPECT_EQ(n.key_only_in_file2_values, "only_in_file2_values.dat");
  EXPECT_EQ(n.joined_key_both_in_file1_and_file2_values,
            "joined_key_both_in_file1_and_file2_values.csv");
  EXPECT_EQ(n.joined_key_file1_leftjoin_values, "joined_key_file1_leftjoin_values.csv");
  EXPECT_EQ(n.key_only_in_file1, "only_in_file1.txt");

  state.argv = {"morvane"};
  assign_result_names(state);
  EXPECT_EQ(n.key_only_in_file2_values, "only_in_file2_values.txt");

  // A compressed input's compression extension is passed over, as the files hold its text; a
  // name that merely ends so keeps it.
  struct Case {
    std::string name;
    InputCoding coding;
    std::string extension;
  } cases[] = {{"a.csv.gz", InputCoding::kGzip, "csv"},   {"a.gz", InputCoding::kGzip, "txt"},
               {"b.tsv.zst", InputCoding::kZstd, "tsv"},  {"b.txt.xz", InputCoding::kXz, "txt"},
               {"x.CSV.BZ2", InputCoding::kBzip2, "csv"}, {"a.csv.gz", InputCoding::kPlain, "gz"},
               {"a.csv.xz", InputCoding::kGzip, "xz"},    {"u.dat", InputCoding::kUtf16LE, "dat"},
               {"-", InputCoding::kGzip, "txt"}};
  for (const Case& c : cases) {
    state.argv = {"morvane", c.name, c.name};
    state.input1.coding = state.input2.coding = c.coding;
    assign_result_names(state);
    EXPECT_EQ(n.key_only_in_file1_values, "only_in_file1_values." + c.extension) << c.name;
    EXPECT_EQ(n.key_only_in_file2_values, "only_in_file2_values." + c.extension) << c.name;
  }
}

// The copies of the inputs are a family of temporary files: named by the process id, removed at
// the start and end of a run (--debug=2 or not), and those of processes that are gone too.
TEST_F(ResultFilesTest, InputCopiesAreTemporaryFiles) {
  RunState state = state_with_stems();
  const std::string pid = std::to_string(host::process_id());
  EXPECT_EQ(state.input1.copy, "$" + pid + "input1tmp.1$");
  EXPECT_EQ(state.input2.copy, "$" + pid + "input2tmp.1$");
  write_file(state.input1.copy, "x\n");
  write_file(state.input2.copy, "x\n");
  delete_existing_result_files(state);
  EXPECT_FALSE(exists(state.input1.copy));
  EXPECT_FALSE(exists(state.input2.copy));

  state.OPTION_VALUES.set("--debug", "2");
  state.read_switches();
  write_file(state.input1.copy, "x\n");
  end_of_run_cleanup(state);
  EXPECT_TRUE(exists(state.input1.copy));  // the clean-up of --debug=2 keeps temporary files
  delete_input_copies(state);
  EXPECT_FALSE(exists(state.input1.copy));

  // A process that is gone: its copy goes with its chunk files, a running one's stays.
  const std::string gone = "$999999999input2tmp.1$";
  write_file(gone, "x\n");
  write_file("$1input1tmp.1$", "x\n");               // process 1 runs
  write_file("$999999999input3tmp.1$", "x\n");       // no stem of the Engine's
  write_file("$99999999999mergekey1tmp.1$", "x\n");  // no process id at all
  RunState other;
  other.sort.tmppid = 2;
  delete_stale_temporary_files(other);
  EXPECT_FALSE(exists(gone));
  EXPECT_TRUE(exists("$1input1tmp.1$"));
  EXPECT_TRUE(exists("$999999999input3tmp.1$"));
  EXPECT_TRUE(exists("$99999999999mergekey1tmp.1$"));
}

TEST_F(ResultFilesTest, OldResultsGoWhateverTheirExtension) {
  // "only_in_file1_values.old.dat" goes because the star also covers further dots.
  // "only_in_file1.txt.bak" stays because key files are matched by their exact name, and
  // "keep.txt" is in no list.
  for (const std::string& name :
       {std::string("file1_and_file2.txt"), std::string("key_file2_duplicates.txt"),
        std::string("only_in_file1_values.csv"), std::string("only_in_file1_values.old.dat"),
        std::string("joined_key_file1_leftjoin_values.txt"), std::string("differences_file2.txt"),
        std::string("debug_key_file2_adjusted.txt"),
        std::string("debug_joined_key_file1_leftjoin_values.txt"), own_temporary(),
        std::string("keep.txt"), std::string("only_in_file1.txt.bak"),
        std::string(kOtherTemporary)}) {
    write_file(name, "x\n");
  }
  RunState state = state_with_stems();
  // A result file this run has open is closed before it goes.
  state.outputs.get("only_in_file2.txt").write_line("open");
  ASSERT_TRUE(exists("only_in_file2.txt"));

  delete_existing_result_files(state);
  // The "$" sorts before the letters, so the temporary file of the other process comes first.
  EXPECT_EQ(files_here(), (std::vector<std::string>{std::string(kOtherTemporary), "keep.txt",
                                                    "only_in_file1.txt.bak"}));
  state.outputs.close_all();
}

// A result name that cannot be deleted stops the removal at that name.
TEST_F(ResultFilesTest, UndeletableResultStopsTheRun) {
  // A folder with a file in it plays the undeletable result: it exists under a result name, and
  // deleting it as a file fails.
  std::filesystem::create_directory("only_in_file2.txt");
  write_file("only_in_file2.txt/keep", "x\n");
  write_file("file1_and_file2.txt", "old\n");
  write_file("key_file1_duplicates.txt", "old\n");
  RunState state = state_with_stems();
  try {
    delete_existing_result_files(state);
    FAIL() << "no error";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.text(),
              "ERROR: [FILE DELETE] file: only_in_file2.txt cannot be deleted, is probably "
              "read-only");
    // The flag tells the error handling not to start the removal of old results again, which would
    // fail at the same name.
    EXPECT_FALSE(error.remove_old_results());
  }
  // The removal follows the order of the list: "file1_and_file2.txt" comes before the folder and
  // is gone, while "key_file1_duplicates.txt" comes after it and was not reached.
  EXPECT_FALSE(exists("file1_and_file2.txt"));
  EXPECT_TRUE(exists("key_file1_duplicates.txt"));
}

TEST_F(ResultFilesTest, CleanupRemovesIntermediateAndTemporaryFilesUnlessKept) {
  const std::vector<std::string> intermediate = {
      "debug_file1_merged.txt", "debug_file2_merged_only_file2.txt",
      "debug_joined_key_file1_leftjoin_values.txt", "debug_file1_merged_only_file1_values.txt"};
  struct Case {
    const char* debug;
    bool removed;
  } cases[] = {{"0", true}, {"1", true}, {"2", false}};
  for (const Case& c : cases) {
    for (const std::string& name : intermediate) write_file(name, "x\n");
    write_file(own_temporary(), "x\n");
    write_file("debug_key_file1.txt", "x\n");
    RunState state = state_with_stems();
    state.OPTION_VALUES.set("--debug", c.debug);
    state.read_switches();
    state.outputs.get("debug_file2_merged.txt").write_line("open");
    end_of_run_cleanup(state);
    for (const std::string& name : intermediate) {
      EXPECT_EQ(exists(name), !c.removed) << "--debug=" << c.debug << " " << name;
    }
    EXPECT_EQ(exists("debug_file2_merged.txt"), !c.removed) << "--debug=" << c.debug;
    EXPECT_EQ(exists(own_temporary()), !c.removed) << "--debug=" << c.debug;
    // Debug files are results of the run.
    EXPECT_TRUE(exists("debug_key_file1.txt")) << "--debug=" << c.debug;
    state.outputs.close_all();
  }
}

// The clean-up runs on every way out of a run: a usage error also removes the results of
// earlier runs (temporary files included); help and the input-file printing shortcut leave
// old results alone; --debug=2 keeps the intermediate and temporary files.
TEST_F(ResultFilesTest, RunEndsCleanUp) {
  struct Case {
    std::vector<std::string> args;
    // The expected exit status: 2 for a usage error, 0 for help and for printing an input file.
    int status;
    bool old_result_kept;
    // Holds for the intermediate file and the temporary file. With "--debug=2 --zzz" it is false
    // although level 2 switches the clean-up off, because the usage error removes the files of
    // earlier runs, these two included. With "--help --debug=2" neither removal happens and both
    // stay.
    bool temporary_kept;
  } cases[] = {
      {{"--bogus"}, 2, false, false},
      {{"--debug=2", "--zzz"}, 2, false, false},
      {{"a.txt", "b.txt", "--help"}, 0, true, false},
      {{"a.txt", "b.txt", "--help", "--debug=2"}, 0, true, true},
      {{"a.txt", "b.txt", "--print=file2"}, 0, true, false},
      {{"a.txt"}, 2, false, false},
  };
  write_file("a.txt", "1\n");
  write_file("b.txt", "2\n");
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += " " + a;
    // Plays the result of an earlier run; it is not named on the command line in these cases, so
    // nothing protects it.
    write_file("only_in_file1.txt", "old\n");
    write_file("debug_file1_merged.txt", "x\n");
    write_file(own_temporary(), "x\n");
    std::vector<std::string> argv{"morvane"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    StdoutCapture capture;
    int status = run_engine(argv);
    capture.finish();
    EXPECT_EQ(status, c.status) << name;
    EXPECT_EQ(exists("only_in_file1.txt"), c.old_result_kept) << name;
    EXPECT_EQ(exists("debug_file1_merged.txt"), c.temporary_kept) << name;
    EXPECT_EQ(exists(own_temporary()), c.temporary_kept) << name;
  }
}

// A file named on the command line is input, whatever its name: no way out of a run removes
// it, and a comparison that would overwrite it does not start.
TEST_F(ResultFilesTest, InputFilesUnderResultNamesStay) {
  // The names cover a wildcard match, a path with "./", a second input, and an intermediate file.
  // The print case ends with 0 because it overwrites nothing, yet its clean-up still has to spare
  // the input.
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"only_in_file2_values.csv", "b.txt"}, 2},
      {{"./key_file1_duplicates.txt", "b.txt"}, 2},
      {{"b.txt", "debug_file2_merged.txt"}, 2},
      {{"debug_file1_merged.txt", "b.txt", "--print=file1"}, 0},
      {{"file1_and_file2.txt", "b.txt", "--bogus"}, 2},
      {{"only_in_file1.txt"}, 2},
  };
  write_file("b.txt", "2\n");
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += " " + a;
    // The file under test is whichever of the first two arguments is not "b.txt"; in the third
    // case it is the second.
    const std::string& input = c.args[0] == "b.txt" ? c.args[1] : c.args[0];
    write_file(input, "1\n");
    std::vector<std::string> argv{"morvane"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    StdoutCapture capture;
    int status = run_engine(argv);
    std::string printed = capture.finish();
    EXPECT_EQ(status, c.status) << name << "\n" << printed;
    // Comparing the content shows that the input was neither deleted nor overwritten.
    EXPECT_EQ(testing_support::read_file(input), "1\n") << name;
    EXPECT_FALSE(exists("only_in_file2.txt")) << name;
    // Removed by hand, since a later case does not name this file and would find it as an old
    // result.
    std::filesystem::remove(input);
  }
}

TEST_F(ResultFilesTest, PrintsFilesLineByLine) {
  // Mixes the three line ends CR LF, CR and LF with an empty line and a last line that has no end.
  // Each of them has to come out as one line of its own.
  write_file("in.txt", "a\r\nb\rc\n\nd");
  RunState state;
  state.input2.name = "in.txt";
  StdoutCapture capture;
  // "file2" is replaced by the name in input2 and gets the heading "  file2:"; the plain file name
  // in the next call gets no such heading.
  printfile(state, "file2");
  printfile(state, "in.txt");
  EXPECT_EQ(capture.finish(),
            "  file2:\n+++ content of file in.txt +++\na\nb\nc\n\nd\n\n"
            "+++ content of file in.txt +++\na\nb\nc\n\nd\n\n");
}

TEST_F(ResultFilesTest, PrintsAResultFileOfThisRunComplete) {
  RunState state;
  // The line is written but the output is not closed here; printfile has to close it before
  // reading, or "4" could be missing.
  state.outputs.get("only_in_file1.txt").write_line("4");
  StdoutCapture capture;
  printfile(state, "only_in_file1.txt");
  EXPECT_EQ(capture.finish(), "+++ content of file only_in_file1.txt +++\n4\n\n");
  state.outputs.close_all();
}

// A file above 50 MiB is printed with its first 15 lines only.
TEST_F(ResultFilesTest, PrintsTheStartOfABigFile) {
  std::string lines;
  // Twenty lines, five more than the limit, so that a missing cut would show in the output.
  for (int i = 1; i <= 20; ++i) lines += std::to_string(i) + "\n";
  write_file("big.txt", lines);
  ASSERT_EQ(truncate("big.txt", 52428801), 0);
  RunState state;
  StdoutCapture capture;
  printfile(state, "big.txt");
  std::string expected =
      "+++ content of file big.txt +++\n"
      "+++ ... Printing only first 15 lines - file is too big for being printed.\n";
  for (int i = 1; i <= 15; ++i) expected += std::to_string(i) + "\n";
  EXPECT_EQ(capture.finish(), expected + "\n");
}

}  // namespace
}  // namespace morvane
