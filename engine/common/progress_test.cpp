/*
 * Checks the progress line's text at chosen widths and over a sweep of widths, and then the merge
 * counts that feed it. The first two tests build ProgressState values by hand and pass them
 * straight to progress_line_text, so no clock or terminal is involved. The last drives a
 * TerminalProgress through its phases and reads the result back with state().
 */
#include "engine/common/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane {
namespace {

// The merge counts stay 0, which keeps the merge part out of the line; a `total` of 0 leaves out
// the bytes as well.
ProgressState reading(const std::string& phase, uint64_t bytes, uint64_t total) {
  ProgressState state;
  state.phase = phase;
  state.bytes = bytes;
  state.total_bytes = total;
  return state;
}

// total_bytes stays 0, so the line carries no megabytes or percentage.
ProgressState merging(const std::string& phase, int done, int planned) {
  ProgressState state;
  state.phase = phase;
  state.merge_steps = done;
  state.planned_merge_steps = planned;
  return state;
}

// Code points of `text`, or -1 when it is no complete UTF-8 (a sequence cut short).
int code_points(const std::string& text) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // A continuation byte (0x80 to 0xBF) in lead position gets length 0 and is rejected below: it
    // means the start of its sequence was cut off.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // The size test catches a sequence cut at the end of the text; the loop after it catches one
    // cut short with other text following, as when numbers are appended to a cut phase.
    if (length == 0 || i + length > text.size()) return -1;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return -1;
    }
    i += length;
  }
  return count;
}

TEST(ProgressLine, ShortensToTheWidth) {
  // The full line takes 45 columns, the text without the program's name 36 and the short form 19,
  // so the cases below pair a width that just fits with the next smaller one.
  const ProgressState half = reading("reading file 1", 5 * 1048576, 10 * 1048576);
  const ProgressState steps = merging("comparing keys", 3, 7);
  // More steps done than planned, so the line shows the count alone, without "of 0".
  const ProgressState unannounced = merging("comparing keys", 12, 0);
  const ProgressState both = [] {
    ProgressState state = reading("reading file 2", 0, 1048576);
    state.merge_steps = 1;
    state.planned_merge_steps = 2;
    return state;
  }();
  const ProgressState phase_only = reading("writing value and join files", 0, 0);
  // 419431 is the smallest count that gives 40% here: 41943100 / 1048576 rounds down to 40, while
  // one byte less gives 39.
  const ProgressState umlauts = reading("pr\u00fcfe Schl\u00fcssel", 419431, 1048576);
  struct Case {
    const ProgressState* state;
    size_t columns;
    std::string line;
  };
  // At 11 columns "50%" leaves 8, less 2 for ", ", so the phase is cut to 6: "readin". At 8
  // columns only 5 are left, under the 6 that a cut phase and its comma need, and the numbers
  // stand alone.
  const Case cases[] = {
      {&half, 200, "morvane: reading file 1, 5.0 of 10.0 MB (50%)"},
      {&half, 45, "morvane: reading file 1, 5.0 of 10.0 MB (50%)"},
      // The program's name goes first, then the megabytes.
      {&half, 44, "reading file 1, 5.0 of 10.0 MB (50%)"},
      {&half, 36, "reading file 1, 5.0 of 10.0 MB (50%)"},
      {&half, 35, "reading file 1, 50%"},
      {&half, 19, "reading file 1, 50%"},
      // Then the phase is cut, after a whole word where one fits; the numbers stay whole.
      {&half, 18, "reading file, 50%"},
      {&half, 12, "reading, 50%"},
      {&half, 11, "readin, 50%"},
      {&half, 9, "read, 50%"},
      {&half, 8, "50%"},  // a phase of fewer letters would say nothing
      {&half, 3, "50%"},
      {&half, 2, "re"},  // no room for the numbers: no cut number, the phase
      {&half, 0, ""},
      {&steps, 80, "morvane: comparing keys, merge steps: 3 of 7"},
      {&steps, 43, "comparing keys, merge steps: 3 of 7"},
      {&steps, 34, "comparing keys, 3/7 merges"},
      {&steps, 25, "comparing, 3/7 merges"},
      {&steps, 15, "3/7 merges"},
      {&steps, 9, "comparing"},
      {&steps, 5, "compa"},
      {&unannounced, 80, "morvane: comparing keys, merge steps: 12"},
      {&unannounced, 20, "comparing, 12 merges"},
      {&both, 80, "morvane: reading file 2, 0.0 of 1.0 MB (0%), merge steps: 1 of 2"},
      {&both, 30, "reading file 2, 0%, 1/2 merges"},
      {&both, 29, "reading file, 0%, 1/2 merges"},
      {&phase_only, 37, "morvane: writing value and join files"},
      {&phase_only, 36, "writing value and join files"},
      {&phase_only, 27, "writing value and join"},
      {&phase_only, 9, "writing"},
      // Columns are characters, not bytes: "prüfe Schlüssel, 40%" is 20 columns in 22 bytes.
      {&umlauts, 20, "pr\u00fcfe Schl\u00fcssel, 40%"},
      {&umlauts, 19, "pr\u00fcfe, 40%"},
      {&umlauts, 3, "40%"},
      {&umlauts, 2, "pr"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progress_line_text(*c.state, c.columns), c.line)
        << c.state->phase << " in " << c.columns << " columns";
  }
}

// Whatever the width: the line fits, is whole UTF-8, and shows the progress numbers whenever
// they fit at all.
TEST(ProgressLine, FitsEveryWidthAndKeepsTheNumbers) {
  // In the third phase the first word has 3 code points, fewer than the 4 a cut at a word end must
  // keep, so a cut to 5 falls inside the second word. The last phase has no blank to cut at.
  const std::vector<std::string> phases = {
      "reading file 1",
      "pr\u00fcfe Schl\u00fcssel",                         // sequences of 2 bytes
      "\u20ac\u20ac\u20ac \U0001d11e\U0001d11e x",         // of 3 and 4 bytes
      "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",  // one long word
  };
  for (const std::string& phase : phases) {
    struct Variant {
      ProgressState state;
      std::vector<std::string> numbers;  // what a line with room for them shows
    };
    // 123456789 of 987654321 bytes is 12.49...%, which integer division turns into the 12%
    // expected below.
    ProgressState both = reading(phase, 123456789, 987654321);
    both.merge_steps = 14;
    both.planned_merge_steps = 27;
    const Variant variants[] = {
        {reading(phase, 123456789, 987654321), {"12%"}},
        {merging(phase, 14, 27), {"14", "27"}},
        {both, {"12%", "14", "27"}},
        {reading(phase, 0, 0), {}},
    };
    for (const Variant& variant : variants) {
      // 1000 columns hold every variant's full line, so this is the width from which nothing may
      // be shortened.
      const int full = code_points(progress_line_text(variant.state, 1000));
      for (size_t columns = 0; columns <= 80; ++columns) {
        const std::string line = progress_line_text(variant.state, columns);
        const std::string where = "\"" + line + "\" in " + std::to_string(columns) + " columns";
        const int used = code_points(line);
        ASSERT_GE(used, 0) << "a UTF-8 sequence split: " << where;
        EXPECT_LE(static_cast<size_t>(used), columns) << where;
        // Width 0 leaves room for nothing; from 1 column on at least the phase's first character
        // must show.
        if (columns > 0) {
          EXPECT_FALSE(line.empty()) << where;
        }
        if (static_cast<size_t>(full) <= columns) {
          EXPECT_EQ(line.rfind("morvane: ", 0), 0u) << "the whole line fits: " << where;
        }
        // "12%, 14/27 merges" is the widest the numbers get short.
        if (columns >= 17) {
          for (const std::string& number : variant.numbers) {
            EXPECT_NE(line.find(number), std::string::npos) << number << " missing: " << where;
          }
        }
      }
    }
  }
}

// Counts build up while the line is still waiting for its delay, because the state is updated
// before the clock is looked at; that lets the test check them with nothing written to standard
// error.
TEST(ProgressLine, MergeStepsCountPerPhase) {
  TerminalProgress progress;
  progress.start(true, 1e9);  // never drawn
  progress.phase("comparing keys", 0);
  progress.merges_planned(3);  // file 1's series
  // A series without merges adds nothing to the plan, so the total below is 3 + 4 = 7.
  progress.merges_planned(0);
  progress.merges_planned(4);  // file 2's
  progress.merge_step();
  progress.merge_step();
  EXPECT_EQ(progress.state().merge_steps, 2);
  EXPECT_EQ(progress.state().planned_merge_steps, 7);
  EXPECT_EQ(progress_line_text(progress.state(), 80),
            "morvane: comparing keys, merge steps: 2 of 7");

  // A new phase replaces the whole state, so neither the done nor the planned steps carry over.
  progress.phase("writing value and join files", 0);
  EXPECT_EQ(progress.state().merge_steps, 0);
  EXPECT_EQ(progress.state().planned_merge_steps, 0);
  EXPECT_EQ(progress_line_text(progress.state(), 80), "morvane: writing value and join files");

  // With the line off, each report returns before it touches the state, so even the phase's name
  // stays empty.
  TerminalProgress off;
  off.start(false, 0);
  off.phase("reading file 1", 100);
  off.merges_planned(5);
  off.merge_step();
  EXPECT_EQ(off.state().phase, "");
  EXPECT_EQ(off.state().merge_steps, 0);
}

}  // namespace
}  // namespace morvane
