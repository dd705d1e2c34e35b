#include "gui/batch_file.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "gui/run_line.h"

namespace morvane {
namespace {

constexpr BatchForm kCmd = BatchForm::kCommandProcessor;
constexpr BatchForm kSh = BatchForm::kShell;

const char* form_name(BatchForm form) { return form == kSh ? "shell" : "command processor"; }

// What Load takes from a line of /w/job.bat, by the command processor's form and by the shell's:
// file 1 | file 2 | options, or "-" where the line does not fit the pattern.
TEST(BatchFile, ParsedLine) {
  struct Case {
    const char* line;
    const char* by_command_processor;
    const char* by_shell;
  };
  const Case cases[] = {
      {"morvane.exe a.txt b.txt --header=1 >out.txt", "/w/a.txt|/w/b.txt|--header=1",
       "/w/a.txt|/w/b.txt|--header=1"},
      {"MORVANE \"/d/a b.txt\" b.txt --x", "/d/a b.txt|/w/b.txt|--x", "/d/a b.txt|/w/b.txt|--x"},
      {"morvane 'a'", "-", "-"},
      // Apostrophes: text to the command processor's pattern, quotes to the shell's.
      {"morvane 'a b.txt' c.txt", "/w/'a|/w/b.txt'|c.txt", "/w/a b.txt|/w/c.txt|"},
      {"morvane 'a b'", "/w/'a|/w/b'|", "/w/'a|/w/b'|"},
      {"morvane 'a' 'b' '--x=>y' >out", "/w/a|/w/b|'--x=", "/w/a|/w/b|--x=>y"},
      {"morvane 'it'\\''s.txt' ''\\''q'\\''' x", "/w/it'\\''s.txt|/w/'\\''q'\\''|x",
       "/w/it's.txt|/w/'q'|x"},
      {"morvane '/d/a.txt' b.txt", "/d/a.txt|/w/b.txt|", "/d/a.txt|/w/b.txt|"},
      // Names in apostrophes make the options sh words, unquoted and written for the box.
      {"morvane 'a' 'b' '' \"a\\\"b\\$c\\d\" x\\ y\\' --fs=';'",
       "/w/a|/w/b|'' \"a\\\"b\\$c\\d\" x\\ y\\' --fs=';'",
       "/w/a|/w/b|\"\" \"a\\\"b$c\\d\" \"x y'\" --fs=;"},
      {"morvane 'a' 'b' %x% 50%% ^& ^^", "/w/a|/w/b|%x% 50%% ^& ^^",
       "/w/a|/w/b|%x% 50%%%% ^^& ^^^"},
      // A redirection ends the options; in a shell line its descriptor is no word.
      {"morvane 'a' 'b' --x 2>&1 >out", "/w/a|/w/b|--x 2", "/w/a|/w/b|--x"},
      {"morvane 'a' 'b' --x x2>y", "/w/a|/w/b|--x x2", "/w/a|/w/b|--x x2"},
      {"morvane 'a' 'b' --x '2'>y", "/w/a|/w/b|--x '2'", "/w/a|/w/b|--x 2"},
      {"morvane 'a' 'b' --x\\", "/w/a|/w/b|--x\\", "/w/a|/w/b|--x"},
      // In both forms the blank after a removed option stays.
      {"morvane 'a' 'b' --largefiles=%LARGEFILESENV% --h=1 --debug=%debugenv%", "/w/a|/w/b| --h=1",
       "/w/a|/w/b| --h=1"},
      // A quote left open is no shell line: the command processor's pattern reads it.
      {"morvane 'a b' c --x='y >z", "/w/'a|/w/b'|c --x='y", "/w/'a|/w/b'|c --x='y"},
      {"morvane 'a b' c --x=\"y >z", "/w/'a|/w/b'|c --x=\"y", "/w/'a|/w/b'|c --x=\"y"},
      // A quote that does not end the name: the name runs to the next blank.
      {"morvane 'a'b c d", "/w/'a'b|/w/c|d", "/w/'a'b|/w/c|d"},
  };
  for (const Case& c : cases) {
    for (const BatchForm form : {kCmd, kSh}) {
      const std::optional<BatchLineParts> parts = parse_batch_line(c.line, "/w/job.bat", form);
      const std::string parsed =
          parts ? (parts->file1 + '|' + parts->file2 + '|' + parts->options).toStdString() : "-";
      EXPECT_EQ(parsed, form == kSh ? c.by_shell : c.by_command_processor)
          << form_name(form) << ": " << c.line;
    }
  }
}

// The words sh hands a program for `line` (its first word replaced by printf).
std::vector<std::string> words_sh_reads(const QString& line) {
  char path[] = "/tmp/batch_file_testXXXXXX";
  const int fd = mkstemp(path);
  const QByteArray script = "printf '[%s]\\n'" + line.section(' ', 1).prepend(' ').toUtf8();
  if (fd < 0 || write(fd, script.data(), script.size()) != script.size()) abort();
  close(fd);
  FILE* sh = popen((std::string("/bin/sh ") + path).c_str(), "r");
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, sh)) > 0;) out.append(buffer, n);
  pclose(sh);
  unlink(path);
  std::vector<std::string> words;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find("]\n", at);
    words.push_back(out.substr(at + 1, end - at - 1));
    at = end + 2;
  }
  return words;
}

// The line Save writes into /w/job.sh, and Load of that line: the same names, and options that a
// run splits into the same words. A shell line run by sh hands the program the two names and the
// run's option words, and nothing in them runs.
TEST(BatchFile, SavedLineAndLoadedBack) {
  struct Case {
    BatchForm form;
    const char* file1;
    const char* file2;
    const char* options;
    const char* line;  // null: the line is checked through sh only
  };
  const Case cases[] = {
      // The command processor's line holds the options as typed, the names bare or in quotes.
      {kCmd, "/w/a.txt", "/w/b.txt", " --fs=| 50%\r\n --x=$(y) ",
       "morvane a.txt b.txt --fs=| 50% --x=$(y)"},
      {kCmd, "/w/a b.txt", "/w/b.txt", "", "morvane \"a b.txt\" b.txt "},
      {kCmd, "/w/a.txt", "/e/b.txt", "--x", "morvane \"/w/a.txt\" \"/e/b.txt\" --x"},
      // The shell's line single-quotes every argument; the option words are the run's.
      {kSh, "/w/a.txt", "/w/b.txt", " --fs=^| 50%%\r\n --x=$(y) ",
       "morvane 'a.txt' 'b.txt' '--fs=|' '50%' '--x=$(y)'"},
      {kSh, "/w/a b.txt", "/w/it's.txt", "", "morvane 'a b.txt' 'it'\\''s.txt'"},
      {kSh, "/w/a.txt", "/e/b.txt", "--fs=\"; \" \"\"",
       "morvane '/w/a.txt' '/e/b.txt' '--fs=; ' ''"},
      {kSh, "/w/names1.txt", "/w/names2.txt", "--fs=\\t --key=fname=last_name --header=1 --value=1",
       "morvane 'names1.txt' 'names2.txt' '--fs=\\t' '--key=fname=last_name' '--header=1' "
       "'--value=1'"},
      {kSh, "/w/it's a $(touch pwned) >1.txt", "/w/`touch pwned` \"2\"; x.txt",
       "--fs='\\t' --fs=';'", nullptr},
      {kSh, "/w/a.txt", "/e/b'>'.txt",
       "--fs=\"; \" --x=\"a\\\"b\" --y=\\\\\\\" --z=c\\\\ \"\" ^& ^^^& ^", nullptr},
      {kSh, "/w/a.txt", "/w/b.txt", "50% 50%% %%% %PATH% $HOME '$(touch pwned)' a;b|c&d>e<f",
       nullptr},
      {kSh, "/w/a.txt", "/w/b.txt", "\"\t\" \"\x01x\" \"a  b\" \"\\\\\"", nullptr},
  };
  for (const Case& c : cases) {
    const QString line = saved_batch_line(c.file1, c.file2, c.options, "/w/job.sh", c.form);
    const std::string what = std::string(form_name(c.form)) + ": " + line.toStdString();
    if (c.line != nullptr) {
      EXPECT_EQ(line.toStdString(), c.line) << what;
    }
    const QStringList words = option_words(c.options);
    if (c.form == kSh) {
      const bool bare = folder_part(c.file1) == "/w/" && folder_part(c.file2) == "/w/";
      std::vector<std::string> expected;
      for (const QString& file : {QString(c.file1), QString(c.file2)}) {
        expected.push_back((bare ? file.mid(3) : file).toStdString());
      }
      for (const QString& word : words) expected.push_back(word.toStdString());
      EXPECT_EQ(words_sh_reads(line), expected) << what;
    }
    const std::optional<BatchLineParts> parts = parse_batch_line(line, "/w/job.sh", c.form);
    ASSERT_TRUE(parts) << what;
    EXPECT_EQ(parts->file1.toStdString(), c.file1) << what;
    EXPECT_EQ(parts->file2.toStdString(), c.file2) << what;
    EXPECT_EQ(option_words(parts->options), words)
        << what << "\nloaded: " << parts->options.toStdString();
  }
  EXPECT_NE(access("pwned", F_OK), 0);
}

}  // namespace
}  // namespace morvane
