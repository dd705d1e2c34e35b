/*
 * Checks the sort-key line format from both sides: single lines parsed and written in memory, then
 * whole files read through the reader. The in-memory tests compare with literal bytes, while the
 * two larger file tests build their input with append_sort_key_line and so check that writer and
 * reader agree. Many keys hold line feeds or carriage returns, since these decide where a line
 * ends.
 */
#include "engine/sort/sort_key_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/errors.h"
#include "engine/common/test_support.h"

namespace morvane {
namespace {

using testing_support::write_file;

TEST(SortKeyLineTest, ParsesStoredLines) {
  struct Case {
    std::string stored;
    bool ok;
    uint64_t record_number, offset;
    std::string key;
  };
  // The explicit length 10 keeps the zero byte, which would otherwise end the literal; parsing
  // drops it and gives "x\ry". Of the rejected lines, "2,3" lacks the comma after its second
  // number, and "a,3,k" has no digit at the start.
  const Case cases[] = {
      {"12,345,a,b c\r\n", true, 12, 345, "a,b c"},
      {"1,0,\r\n", true, 1, 0, ""},
      {"1,0,last line without end", true, 1, 0, "last line without end"},
      {std::string("2,3,x\r\0y\r\n", 10), true, 2, 3, "x\ry"},
      {"2,3,x\ny\r\n", true, 2, 3, "x\ny"},
      {"2,3\r\n", false, 0, 0, ""},
      {"a,3,k\r\n", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SortKeyLine line;
    ASSERT_EQ(parse_sort_key_line(c.stored, &line), c.ok) << c.stored;
    // A rejected line can leave fields half set: "2,3" stores record number 2 before the offset
    // fails.
    if (!c.ok) continue;
    EXPECT_EQ(line.record_number, c.record_number) << c.stored;
    EXPECT_EQ(line.offset, c.offset) << c.stored;
    EXPECT_EQ(line.key, c.key) << c.stored;
  }
  EXPECT_EQ(format_record_number(42, 5), "00042");
  EXPECT_EQ(format_record_number(123456, 3), "123456");
}

TEST(SortKeyLineTest, WritesNumbersOfEveryLength) {
  std::string lines;
  append_sort_key_line(&lines, 0, 9, "a");
  append_sort_key_line(&lines, 10, 99, "");
  append_sort_key_line(&lines, 100, 101, std::string("c\rd", 3));
  append_sort_key_line(&lines, 1000000, 1234567890123456789u, "e");
  append_sort_key_line(&lines, 18446744073709551615u, 5, "f");
  // The lines take 7 + 8 + 14 + 31 + 26 = 86 bytes, the third counting the zero byte after its
  // carriage return.
  EXPECT_EQ(lines, std::string("0,9,a\r\n10,99,\r\n100,101,c\r\0d\r\n"
                               "1000000,1234567890123456789,e\r\n"
                               "18446744073709551615,5,f\r\n",
                               86));
}

class SortKeyLineReaderTest : public testing_support::WorkingFolderTest {};

TEST_F(SortKeyLineReaderTest, ReadsAcrossBlocksAndGoesBack) {
  // More than one read block; keys with line feeds and escaped carriage returns on the way.
  std::string bytes;
  const int kLines = 200000;
  for (int i = 1; i <= kLines; ++i) {
    std::string key = "key " + std::to_string(i);
    if (i % 997 == 0) key += "\nwith a line feed";
    if (i % 1009 == 0) key += "\rwith a carriage return";
    append_sort_key_line(&bytes, i, i * 2, key);
  }
  write_file("lines.txt", bytes);

  SortKeyLineReader reader;
  ASSERT_TRUE(reader.open("lines.txt"));
  SortKeyLine line;
  uint64_t mark = 0;
  std::string marked_key;
  for (int i = 1; i <= kLines; ++i) {
    ASSERT_TRUE(reader.next(&line)) << i;
    ASSERT_EQ(line.record_number, static_cast<uint64_t>(i));
    std::string key = "key " + std::to_string(i);
    if (i % 997 == 0) key += "\nwith a line feed";
    if (i % 1009 == 0) key += "\rwith a carriage return";
    ASSERT_EQ(line.key, key) << i;
    if (i == 2018) {  // holds a carriage return
      mark = reader.line_start();
      marked_key = key;
    }
  }
  EXPECT_FALSE(reader.next(&line));
  reader.seek(mark);
  ASSERT_TRUE(reader.next(&line));
  EXPECT_EQ(line.record_number, 2018u);
  EXPECT_EQ(line.key, marked_key);
  ASSERT_TRUE(reader.next(&line));
  EXPECT_EQ(line.record_number, 2019u);
}

TEST_F(SortKeyLineReaderTest, FindsTheLineStartingAtOrAfterAnyOffset) {
  // Keys holding a line feed, an escaped carriage return, a CR LF and nothing; small reads so
  // that the search goes over read blocks. From every offset the next line read is the first
  // that starts there or later.
  const char* keys[] = {"a", "b\nc", "d\re", "", "f\r\ng", "\n", "\r", "h"};
  std::string bytes;
  std::vector<uint64_t> starts;
  for (int i = 0; i < 40; ++i) {
    starts.push_back(bytes.size());
    append_sort_key_line(&bytes, static_cast<uint64_t>(i + 1), 7, keys[i % 8]);
  }
  write_file("lines.txt", bytes);
  SortKeyLineReader reader;
  reader.set_block_size(16);
  ASSERT_TRUE(reader.open("lines.txt"));
  EXPECT_EQ(reader.file_size(), bytes.size());
  SortKeyLine line;
  // The first line, "1,7,a" with CR LF, takes 7 bytes, so offset 0 gives 0 and offsets 1 to 7 give
  // 7. Offset 7 works because the search begins at 5, where that CR LF is still whole.
  for (uint64_t offset = 0; offset <= bytes.size(); ++offset) {
    size_t next = 0;
    while (next < starts.size() && starts[next] < offset) ++next;
    uint64_t expected = next < starts.size() ? starts[next] : bytes.size();
    ASSERT_EQ(reader.seek_line_from(offset), expected) << "offset " << offset;
    if (next < starts.size()) {
      ASSERT_TRUE(reader.next(&line)) << "offset " << offset;
      EXPECT_EQ(line.record_number, next + 1) << "offset " << offset;
      EXPECT_EQ(line.key, keys[next % 8]) << "offset " << offset;
    } else {
      EXPECT_FALSE(reader.next(&line)) << "offset " << offset;
    }
  }
}

// The line before the damage is still delivered. The damaged one throws, because false from next()
// would look like the end of the file.
TEST_F(SortKeyLineReaderTest, DamagedLineIsAHostFailure) {
  write_file("lines.txt", "1,0,a\r\nnot a sort-key line\r\n");
  SortKeyLineReader reader;
  ASSERT_TRUE(reader.open("lines.txt"));
  SortKeyLine line;
  ASSERT_TRUE(reader.next(&line));
  EXPECT_THROW(reader.next(&line), HostFailure);
}

}  // namespace
}  // namespace morvane
