#include "gui/run_line.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// Both the batch escaping and the POSIX arguments read the user's text the same way: typed plain
// or already escaped once, the Engine gets the same arguments.
TEST(RunLine, OptionsTable) {
  struct Case {
    const char* typed;
    const char* batch;               // the options text of the Windows batch line
    std::vector<const char*> words;  // what the Engine receives
  };
  // In the row --x=\"q\" the batch text has a caret between backslash and quote. Once the command
  // processor drops it, \" is left, which the splitting rules read as a literal quote. In --fs="[
  // ]" the quotes hold the blank inside one word and then vanish.
  const Case cases[] = {
      {"", "", {}},
      {" \t\r\n ", "", {}},
      {"--fs=\\t --key=fname=last_name --header=1 --value=1",
       "--fs=\\t --key=fname=last_name --header=1 --value=1",
       {"--fs=\\t", "--key=fname=last_name", "--header=1", "--value=1"}},
      {"  --header=1\r\n", "--header=1", {"--header=1"}},
      {"--key=1\r\n--header=1\n --value=1",
       "--key=1--header=1 --value=1",
       {"--key=1--header=1", "--value=1"}},
      {"--fs=|", "--fs=^|", {"--fs=|"}},
      {"--fs=^|", "--fs=^|", {"--fs=|"}},
      {"a&b", "a^&b", {"a&b"}},
      {"a^&b", "a^&b", {"a&b"}},
      {"^^^&", "^^^&", {"^&"}},
      {"<in >out ^<x^>", "^<in ^>out ^<x^>", {"<in", ">out", "<x>"}},
      {"100%", "100%%", {"100%"}},
      {"50%%", "50%%", {"50%"}},
      {"%%%", "%%%%", {"%%"}},
      {"--fs=\"[ ]\"", "--fs=^\"[ ]^\"", {"--fs=[ ]"}},
      {"--fs=^\"[ ]^\"", "--fs=^\"[ ]^\"", {"--fs=[ ]"}},
      {"--x=\\\"q\\\"", "--x=\\^\"q\\^\"", {"--x=\"q\""}},
      {"--x=a;b $(touch pwned) `id` 'q'",
       "--x=a;b $(touch pwned) `id` 'q'",
       {"--x=a;b", "$(touch", "pwned)", "`id`", "'q'"}},
  };
  for (const Case& c : cases) {
    const QString typed = QString::fromUtf8(c.typed);
    EXPECT_EQ(batch_options_text(typed).toStdString(), c.batch) << "typed: " << c.typed;
    QStringList expected;
    for (const char* word : c.words) expected.append(QString::fromUtf8(word));
    EXPECT_EQ(option_words(typed), expected) << "typed: " << c.typed;
  }
}

// Load writes the words of a shell line back as options box text; a run splits that text into
// the same words again.
TEST(RunLine, OptionsTextForWords) {
  struct Case {
    std::vector<const char*> words;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{"--fs=\\t", "--header=1"}, "--fs=\\t --header=1"},
      {{""}, "\"\""},
      {{"a b", "\tx", "\x01y", "z\x01"}, "\"a b\" \"\tx\" \"\x01y\" \"z\x01\""},
      {{"a\"b", "\\\"", "a b\\", "c\\d"}, "\"a\\\"b\" \"\\\\\\\"\" \"a b\\\\\" c\\d"},
      {{"&|<>", "^&", "^^", "^", "a^b", "\"^"}, "&|<> ^^& ^^^ ^ a^b \"\\\"^^\""},
      {{"%", "50%", "%%", "%%%", "%a%%b%"}, "% 50% %%%% %%%%%% %a%%%%b%"},
  };
  for (const Case& c : cases) {
    QStringList words;
    for (const char* word : c.words) words.append(QString::fromUtf8(word));
    const QString text = options_text_for_words(words);
    EXPECT_EQ(text.toStdString(), c.text);
    EXPECT_EQ(option_words(text), words) << "text: " << c.text;
  }
}

TEST(RunLine, TrimRemovesControlCharactersButNotInnerOnes) {
  // The inner tab survives although it is itself a control character, because trimming stops at
  // the first character above the blank on either side.
  EXPECT_EQ(trim_control(QStringLiteral("\x01\t a\tb \x1f")).toStdString(), "a\tb");
  EXPECT_EQ(trim_control(QStringLiteral(" \t")).toStdString(), "");
}

TEST(RunLine, BatchLine) {
  EXPECT_EQ(batch_run_line("C:\\a.txt", "C:\\b.txt", "--header=1").toStdString(),
            "morvane.exe \"C:\\a.txt\" \"C:\\b.txt\" --header=1 >morvaneGI_result.txt 2>&1\r\n");
  // File names are quoted and never escaped; without options no second blank.
  EXPECT_EQ(batch_run_line("a&b.txt", "50%.txt", "  \r\n").toStdString(),
            "morvane.exe \"a&b.txt\" \"50%.txt\" >morvaneGI_result.txt 2>&1\r\n");
}

TEST(RunLine, PosixLineQuotesEveryWord) {
  EXPECT_EQ(
      posix_run_line("/d/a b.txt", "/d/it's.txt", "--fs=^| --x=$(touch pwned);`id`").toStdString(),
      "exec ./morvane '/d/a b.txt' '/d/it'\\''s.txt' '--fs=|' '--x=$(touch' 'pwned);`id`'"
      " >morvaneGI_result.txt 2>&1\n");
  EXPECT_EQ(posix_run_line("a", "b", "").toStdString(),
            "exec ./morvane 'a' 'b' >morvaneGI_result.txt 2>&1\n");
  EXPECT_EQ(shell_quoted("").toStdString(), "''");
}

}  // namespace
}  // namespace morvane
