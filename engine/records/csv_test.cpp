#include "engine/records/csv.h"

#include <gtest/gtest.h>

#include "engine/common/test_support.h"

namespace morvane {
namespace {

using testing_support::TemporaryFile;

// Fields are numbered from 1. The angle brackets keep an empty field visible, so a record with one
// empty field gives "<>" while a record without fields gives an empty string.
std::string join_fields(const Record& record) {
  std::string out;
  for (size_t i = 1; i <= record.field_count(); ++i) {
    if (i > 1) out += "|";
    out.append("<").append(record.field(i)).append(">");
  }
  return out;
}

TEST(CsvSplitLineTest, QuotesSeparatorsAndContinuationLines) {
  // One line, continued on further lines, or open until the end of the file.
  enum Lines { kOne, kSeveral, kOpenAtEnd };
  struct Case {
    std::string separator;
    std::string bytes;  // the file; its first record is re-split
    std::string fields;
    std::string text;  // the rebuilt record
    std::string raw;
    Lines lines;
    std::string next;  // the record read after it
  } cases[] = {
      {",", "\"a,b\",c,\"x\"\"y\"\nz\n", "<a,b>|<c>|<x\"y>", "a,b,c,x\"y", "\"a,b\",c,\"x\"\"y\"",
       kOne, "z"},
      {",", "1,\"two\nlines\",3\nz\n", "<1>|<two\nlines>|<3>", "1,two\nlines,3",
       "1,\"two\nlines\",3", kSeveral, "z"},
      {",", "1,\"two\r\nlines\",3\r\nz", "<1>|<two\nlines>|<3>", "1,two\nlines,3",
       "1,\"two\nlines\",3", kSeveral, "z"},
      {",", "\"a\n\nb,c\",d\nz", "<a\n\nb,c>|<d>", "a\n\nb,c,d", "\"a\n\nb,c\",d", kSeveral, "z"},
      // An unbalanced quote at the end of the file ends with what was read.
      {",", "a,\"open\nmore", "<a>|<open\nmore>", "a,open\nmore", "a,\"open\nmore", kOpenAtEnd, ""},
      {",", "a,\"", "<a>|<>", "a,", "a,\"", kOpenAtEnd, ""},
      // Closed on the last line of the file: not open at its end.
      {",", "a,\"x\ny\"", "<a>|<x\ny>", "a,x\ny", "a,\"x\ny\"", kSeveral, ""},
      // A field not starting with a quote keeps its quotes.
      {",", "ab\"c,d\"\nz", "<ab\"c>|<d\">", "ab\"c,d\"", "ab\"c,d\"", kOne, "z"},
      {",", "\"\",x,\"\"\"\"", "<>|<x>|<\">", ",x,\"", "\"\",x,\"\"\"\"", kOne, ""},
      {",", "\"a\"\"\",\"b\"c", "<a\">|<b\"c>", "a\",b\"c", "\"a\"\"\",\"b\"c", kOne, ""},
      {",", "", "<>", "", "", kOne, ""},
      // White space: pieces on one line joined by one blank; a blank line is no field.
      {" ", "\"a   b\"  c", "<a b>|<c>", "a b c", "\"a   b\"  c", kOne, ""},
      {" ", "\"a\n\n  b\" c\nz", "<a\n\nb>|<c>", "a\n\nb c", "\"a\n\n  b\" c", kSeveral, "z"},
      {" ", "", "", "", "", kOne, ""},
      // Pattern separators: pieces joined by the text the separator matched.
      {"[ ]", "\"a  b\" c", "<a  b>|<c>", "a  b c", "\"a  b\" c", kOne, ""},
      {"[,;]", "\"a;b,c\";d", "<a;b,c>|<d>", "a;b,c[,;]d", "\"a;b,c\";d", kOne, ""},
      {";;", "\"a;;b\";;c", "<a;;b>|<c>", "a;;b;;c", "\"a;;b\";;c", kOne, ""},
  };
  for (const Case& c : cases) {
    TemporaryFile file(c.bytes);
    Separator fs = Separator::make(c.separator);
    RecordReader reader;
    ASSERT_TRUE(reader.open(file.path()));
    std::string_view line;
    Record record;
    if (!reader.next(&line)) line = std::string_view();
    record.assign(line, fs);
    std::string raw;
    bool open_at_end = false;
    bool multiline = csvsplitline(reader, record, fs, &raw, &open_at_end);
    std::string label = "separator '" + c.separator + "' bytes '" + c.bytes + "'";
    EXPECT_EQ(join_fields(record), c.fields) << label;
    EXPECT_EQ(record.text(), c.text) << label;
    EXPECT_EQ(raw, c.raw) << label;
    EXPECT_EQ(multiline, c.lines != kOne) << label;
    EXPECT_EQ(open_at_end, c.lines == kOpenAtEnd) << label;
    std::string_view next;
    EXPECT_EQ(reader.next(&next) ? std::string(next) : std::string(), c.next) << label;
  }
}

// A continuation line read across the reader's block boundary moves the buffer; what was read
// before must survive.
TEST(CsvSplitLineTest, ContinuationAcrossBlocks) {
  // Each piece is 1,048,576 bytes, so field 2 comes to 2,097,153 bytes with the line feed between
  // the pieces.
  const std::string long_piece(1 << 20, 'p');
  TemporaryFile file("k,\"" + long_piece + "\n" + long_piece + "\",end\nz\n");
  Separator fs = Separator::make(",");
  RecordReader reader;
  ASSERT_TRUE(reader.open(file.path()));
  std::string_view line;
  ASSERT_TRUE(reader.next(&line));
  Record record;
  record.assign(line, fs);
  EXPECT_TRUE(csvsplitline(reader, record, fs, nullptr));
  ASSERT_EQ(record.field_count(), 3u);
  EXPECT_EQ(record.field(1), "k");
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both two-megabyte strings on a
  // failure.
  EXPECT_TRUE(record.field(2) == long_piece + "\n" + long_piece);
  EXPECT_EQ(record.field(3), "end");
  ASSERT_TRUE(reader.next(&line));
  EXPECT_EQ(line, "z");
}

// The separator counts as a whole: with ";;" the text a;b stays bare and a;;b is quoted. Quotes
// inside are doubled, so a"b grows from 3 characters to 6.
TEST(CsvEnquoteTest, QuotesOnlyWhenNeeded) {
  struct Case {
    std::string text, separator;
    bool always;
    std::string quoted;
  } cases[] = {
      {"1,5", ",", false, "\"1,5\""},
      {"a\"b", ",", false, "\"a\"\"b\""},
      {"word", ",", false, "word"},
      {"word", ",", true, "\"word\""},
      {"two\nlines", ";", false, "\"two\nlines\""},
      {"a;;b", ";;", false, "\"a;;b\""},
      {"a;b", ";;", false, "a;b"},
      {"", ",", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(csvenquote(c.text, c.separator, c.always), c.quoted) << c.text;
  }
}

TEST(RemoveUtf8BomTest, OnlyALeadingMark) {
  // The first literal is split after \xBF because a hexadecimal escape takes in all hex digits
  // that follow, and the a of a,b would become part of it.
  struct Case {
    std::string text, rest;
    bool removed;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "a,b",
       "a,b", true},
      {"\xEF\xBB\xBF", "", true},
      {"\xEF\xBB", "\xEF\xBB", false},
      {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF", false},
  };
  for (const Case& c : cases) {
    std::string_view text = c.text;
    EXPECT_EQ(remove_utf8bom(text), c.removed) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(ReadRawRecordAtTest, RecordsAgainByOffset) {
  // Byte offsets: the header line takes 0 to 5, the quoted record starts at 6 and spans two lines,
  // the last record starts at 17, and 21 is the end of the file.
  TemporaryFile file("h1,h2\n1,\"a\r\nb\",2\n3,x\n");
  Separator fs = Separator::make(",");
  RecordReader reader;
  ASSERT_TRUE(reader.open(file.path()));
  EXPECT_EQ(read_raw_record_at(reader, 6, true, fs), "1,\"a\nb\",2");
  EXPECT_EQ(read_raw_record_at(reader, 6, false, fs), "1,\"a");
  EXPECT_EQ(read_raw_record_at(reader, 17, true, fs), "3,x");
  EXPECT_EQ(read_raw_record_at(reader, 0, true, fs), "h1,h2");
  Record scratch;
  std::string raw = "stale";
  EXPECT_FALSE(read_raw_record_at(reader, 21, true, fs, &scratch, &raw));
  EXPECT_EQ(raw, "");
}

}  // namespace
}  // namespace morvane
