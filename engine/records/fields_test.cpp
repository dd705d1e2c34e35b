#include "engine/records/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace morvane {
namespace {

std::string join_fields(const std::vector<std::string_view>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += "|";
    out.append("<").append(fields[i]).append(">");
  }
  return out;
}

TEST(SplitFieldsTest, EverySeparatorKind) {
  struct Case {
    std::string separator;
    std::string text;
    std::string fields;  // each field in <>, joined by |
  } cases[] = {
      // White space: runs of blank, tab, LF, VT, FF, CR; ends ignored.
      {" ", "  a \t b  ", "<a>|<b>"},
      {" ", "", ""},
      {" ", " \t ", ""},
      {" ", "a\vb\fc\rd\ne", "<a>|<b>|<c>|<d>|<e>"},
      {" ", "\xA0x \x85", "<\xA0x>|<\x85>"},  // bytes above 127 are never white space
      // One character, literally; empty fields kept.
      {",", "a,,b,", "<a>|<>|<b>|<>"},
      {",", "", "<>"},
      {",", ",", "<>|<>"},
      {".", "a.b.", "<a>|<b>|<>"},
      {"|", "a|b", "<a>|<b>"},
      {"*", "a*b", "<a>|<b>"},
      {"\t", "a b\tc", "<a b>|<c>"},
      {"[", "a[b", "<a>|<b>"},
      // Longer separators are patterns.
      {"[ ]", "a  b", "<a>|<>|<b>"},
      {"[ ]", "", "<>"},
      {"[,;]", "a,b;c", "<a>|<b>|<c>"},
      {"[,;]", "a;", "<a>|<>"},
      {"[,;]", "abc", "<abc>"},
      {";;", "a;;b;;;c", "<a>|<b>|<;c>"},
      {";;", ";;", "<>|<>"},
      {"ab|cd", "1ab2cd3", "<1>|<2>|<3>"},
      {"x+", "1xx2x3xxx", "<1>|<2>|<3>|<>"},  // leftmost-longest matches
      {"[0-9]", "a1b22c", "<a>|<b>|<>|<c>"},
      {"x*", "axb", "<a>|<b>"},  // empty matches separate nothing
  };
  std::vector<std::string_view> fields;
  for (const Case& c : cases) {
    split_fields(c.text, Separator::make(c.separator), &fields);
    EXPECT_EQ(join_fields(fields), c.fields)
        << "separator '" << c.separator << "' text '" << c.text << "'";
    // Counting gives the same number without keeping the fields.
    EXPECT_EQ(count_fields(c.text, Separator::make(c.separator)), fields.size())
        << "separator '" << c.separator << "' text '" << c.text << "'";
  }
}

TEST(SplitFieldsTest, SeparatorKindsAndOutputSeparators) {
  struct Case {
    std::string fs;
    Separator::Kind kind;
    std::string output;
  } cases[] = {
      {" ", Separator::Kind::kWhiteSpace, " "},    {",", Separator::Kind::kCharacter, ","},
      {"\t", Separator::Kind::kCharacter, "\t"},   {"[ ]", Separator::Kind::kPattern, " "},
      {"[,;]", Separator::Kind::kPattern, "[,;]"}, {";;", Separator::Kind::kPattern, ";;"},
  };
  for (const Case& c : cases) {
    Separator s = Separator::make(c.fs);
    EXPECT_EQ(s.kind, c.kind) << c.fs;
    EXPECT_EQ(s.output, c.output) << c.fs;
    EXPECT_EQ(s.text, c.fs) << c.fs;
  }
}

// Patterns that can only match one fixed text, or one byte of a set, are split without running
// the pattern; the result must be the pattern's own.
TEST(SplitFieldsTest, FastPatternFormsSplitLikeThePattern) {
  std::mt19937 random(7);
  const std::string alphabet = "a; |x]^-";
  for (const char* fs :
       {"[ ]", "[;]", "[|]", ";;", "ab", "; ", "[,;]", "[^a-z]", "[]a]", "[^]x]", "[a-]"}) {
    Separator fast = Separator::make(fs);
    ASSERT_TRUE(!fast.literal.empty() || fast.is_one_of) << fs;
    Separator slow = fast;
    slow.literal.clear();
    slow.is_one_of = false;
    for (int round = 0; round < 300; ++round) {
      std::string text;
      size_t length = random() % 12;
      for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
      std::vector<std::string_view> expected, got;
      split_fields(text, slow, &expected);
      split_fields(text, fast, &got);
      EXPECT_EQ(join_fields(got), join_fields(expected)) << fs << " on '" << text << "'";
    }
  }
  for (const char* fs : {"a.", "a*", "\\t;", "[a][b]", "[a]+", "[[:alpha:]]", "(a|b)"}) {
    Separator s = Separator::make(fs);
    EXPECT_TRUE(s.literal.empty() && !s.is_one_of) << fs;
  }
}

TEST(SplitFieldsTest, OneCharacterSplitsAtEveryOccurrenceOverLongTexts) {
  // Texts long enough to be looked at several bytes at a time, with bytes next to the separator
  // in value, high bytes and NUL among them; counted and split as a plain search finds them.
  std::mt19937 random(11);
  for (char fs : {',', '\t', '\x01', '\x7f', '\x80', '\xff'}) {
    const std::string alphabet = {fs,
                                  fs,
                                  static_cast<char>(fs + 1),
                                  static_cast<char>(fs - 1),
                                  static_cast<char>(fs ^ 0x80),
                                  '\0',
                                  'a',
                                  '\xfe'};
    Separator separator = Separator::make(std::string(1, fs));
    ASSERT_EQ(separator.kind, Separator::Kind::kCharacter);
    for (int round = 0; round < 400; ++round) {
      std::string text;
      size_t length = random() % 41;
      for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
      std::vector<std::string_view> expected, got;
      std::string_view rest(text);
      for (size_t at; (at = rest.find(fs)) != std::string_view::npos; rest.remove_prefix(at + 1)) {
        expected.push_back(rest.substr(0, at));
      }
      expected.push_back(rest);
      split_fields(text, separator, &got);
      ASSERT_EQ(got, expected) << "separator " << int(fs) << ", text of " << length << " bytes";
      ASSERT_EQ(count_fields(text, separator), expected.size());
    }
  }
}

TEST(RecordTest, FieldsAndRebuild) {
  Separator comma = Separator::make(",");
  Record record;
  record.assign("a,b,c", comma);
  EXPECT_EQ(record.field_count(), 3u);
  EXPECT_EQ(record.field(0), "a,b,c");
  EXPECT_EQ(record.field(2), "b");
  EXPECT_EQ(record.field(4), "");
  EXPECT_NE(record.field(4).data(), nullptr);  // copied into keys with memcpy
  record.assign("", Separator::make(" "));
  EXPECT_NE(record.field(1).data(), nullptr);
  record.assign("a,b,c", comma);

  // Rebuilding may read the record's current fields, also when they view its own text (the
  // second rebuild reads the fields of the first).
  auto rebuild_reversed = [&record] {
    std::string& buffer = record.begin_rebuild();
    for (size_t i = record.field_count(); i >= 1; --i) {
      if (buffer.size() > 0) buffer += "-";
      size_t start = buffer.size();
      buffer.append(record.field(i));
      record.end_rebuild_field(start);
    }
    record.finish_rebuild();
  };
  rebuild_reversed();
  EXPECT_EQ(record.text(), "c-b-a");
  EXPECT_EQ(join_fields(record.fields()), "<c>|<b>|<a>");
  rebuild_reversed();
  EXPECT_EQ(record.text(), "a-b-c");
  EXPECT_EQ(join_fields(record.fields()), "<a>|<b>|<c>");
}

// Splitting off only the leading fields gives exactly the first fields of a full split.
TEST(RecordTest, LeadingFieldsAgreeWithAFullSplit) {
  const char* texts[] = {"", "a", "a,b,,c,", ",,", "  a \t b  c ", "x;y;z", "a|b", " "};
  const char* separators[] = {",", " ", ";", "|", "[ ]", "[,;]"};
  for (const char* fs : separators) {
    Separator separator = Separator::make(fs);
    for (const char* text : texts) {
      Record full;
      full.assign(text, separator);
      for (size_t count = 0; count <= 4; ++count) {
        Record leading;
        leading.assign_leading(text, separator, count);
        for (size_t i = 0; i <= count; ++i) {
          EXPECT_EQ(leading.field(i), full.field(i))
              << "fs " << fs << ", text \"" << text << "\", count " << count << ", field " << i;
        }
        if (separator.kind != Separator::Kind::kPattern) {
          EXPECT_EQ(leading_field(text, separator, count), full.field(count))
              << "fs " << fs << ", text \"" << text << "\", field " << count;
        }
        EXPECT_LE(leading.field_count(), std::max(count, full.field_count()));
      }
    }
  }
}

}  // namespace
}  // namespace morvane
