#include "engine/records/record_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/common/test_support.h"

namespace morvane {
namespace {

struct ReadRecord {
  std::string text;
  uint64_t start;
};

// Each view is copied into a string before the next call to next(), so the result does not depend
// on how long a view stays valid. record_start() is asked after next(), when it belongs to the
// record just read.
std::vector<ReadRecord> read_all(const std::string& bytes) {
  testing_support::TemporaryFile file(bytes);
  RecordReader reader;
  EXPECT_TRUE(reader.open(file.path()));
  std::vector<ReadRecord> records;
  std::string_view record;
  while (reader.next(&record)) records.push_back({std::string(record), reader.record_start()});
  return records;
}

TEST(RecordReaderTest, RecordEndsAndOffsets) {
  // Offsets count the line end bytes. In "a\r\r\nb" the CR at 1 ends "a", the CR LF at 2 and 3
  // ends an empty record that starts at 2, and "b" starts at 4. LF followed by CR is two ends, not
  // one.
  struct Case {
    std::string bytes;
    std::vector<std::string> texts;
    std::vector<uint64_t> starts;
  } cases[] = {
      {"", {}, {}},
      {"a", {"a"}, {0}},
      {"a\n", {"a"}, {0}},
      {"a\nbc\n", {"a", "bc"}, {0, 2}},
      {"a\r\nbc\r\n", {"a", "bc"}, {0, 3}},
      {"a\rbc\r", {"a", "bc"}, {0, 2}},
      {"a\r\rb", {"a", "", "b"}, {0, 2, 3}},
      {"a\r\r\nb", {"a", "", "b"}, {0, 2, 4}},
      {"\n\n", {"", ""}, {0, 1}},
      {"a\n\rb", {"a", "", "b"}, {0, 2, 3}},
      {"x\r\n\ny", {"x", "", "y"}, {0, 3, 4}},
  };
  for (const Case& c : cases) {
    std::vector<ReadRecord> got = read_all(c.bytes);
    // A wrong count must stop the test here, because the loop indexes the expected lists by the
    // records read.
    ASSERT_EQ(got.size(), c.texts.size()) << "bytes: " << c.bytes;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.texts[i]) << "bytes: " << c.bytes << " record " << i;
      EXPECT_EQ(got[i].start, c.starts[i]) << "bytes: " << c.bytes << " record " << i;
    }
  }
}

// Records that straddle the block boundary, CR LF split across blocks, a record longer than
// a block.
TEST(RecordReaderTest, BlockBoundaries) {
  const size_t block = 1 << 20;
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    // The letters fill bytes 0 to 1048574, so the line end starts on the last byte of the first
    // block. With CR LF, the LF is byte 1048576, the first of the next block.
    std::string bytes(block - 1, 'a');
    bytes += end;  // "\r\n" splits across the boundary
    bytes += "b" + end;
    bytes += std::string(3 * block, 'c') + end + "d";
    std::vector<ReadRecord> got = read_all(bytes);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].text.size(), block - 1);
    EXPECT_EQ(got[1].text, "b");
    EXPECT_EQ(got[1].start, block - 1 + end.size());
    EXPECT_EQ(got[2].text.size(), 3 * block);
    EXPECT_EQ(got[3].text, "d");
    EXPECT_EQ(got[3].start, bytes.size() - 1);
  }
}

// Skipping the rest of a record from any offset lands where next() would have gone on: on
// every record start of a file with every kind of line end, records longer than a block, a
// CR LF split across a block boundary and no line end at the end.
TEST(RecordReaderTest, SkipRecordLandsWhereTheNextRecordStarts) {
  const size_t block = 1 << 20;
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    std::string bytes = "ab" + end + end + "c" + end;
    bytes += std::string(block - 1 - bytes.size(), 'x') + end;
    bytes += std::string(3 * block, 'y') + end + "z";
    std::vector<uint64_t> starts = {0};
    for (const ReadRecord& r : read_all(bytes)) {
      if (r.start != 0) starts.push_back(r.start);
    }
    starts.push_back(bytes.size());
    testing_support::TemporaryFile file(bytes);
    RecordReader reader;
    ASSERT_TRUE(reader.open(file.path()));
    for (uint64_t from : {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{5},
                          uint64_t{block - 2}, uint64_t{block - 1}, uint64_t{block},
                          uint64_t{block + 7}, uint64_t{bytes.size() - 1}}) {
      reader.seek(from);
      reader.skip_record();
      uint64_t expected = *std::upper_bound(starts.begin(), starts.end(), from);
      EXPECT_EQ(reader.position(), expected) << "from " << from << ", end " << end.size();
    }
  }
}

TEST(RecordReaderTest, SeekReadsAgainFromAnOffset) {
  testing_support::TemporaryFile file("one\r\ntwo\rthree\n");
  RecordReader reader;
  ASSERT_TRUE(reader.open(file.path()));
  std::string_view record;
  // Reading to the end first shows that seek() also works after next() has returned false.
  while (reader.next(&record)) {
  }
  reader.seek(5);
  ASSERT_TRUE(reader.next(&record));
  EXPECT_EQ(record, "two");
  // "two" fills bytes 5 to 7 and its lone CR is byte 8, so the position is 9, with no byte of
  // "three" counted.
  EXPECT_EQ(reader.position(), 9u);
  reader.seek(0);
  ASSERT_TRUE(reader.next(&record));
  EXPECT_EQ(record, "one");
}

// Records fetched again by their offsets in any order, near and far, before and behind the
// lone CR and the CR LF that sit in a file of LF ends: the same records as read in order.
TEST(RecordReaderTest, RecordsReadAgainByOffsetInAnyOrder) {
  std::string bytes;
  std::vector<std::string> texts;
  std::vector<uint64_t> starts;
  // Lengths run from 0 to 96, so empty records occur too. Record 30001 has 28 letters, which keeps
  // the CR before it from meeting an LF.
  for (size_t i = 0; bytes.size() < 5 * (1 << 19); ++i) {
    starts.push_back(bytes.size());
    texts.push_back(std::string(i % 97, static_cast<char>('a' + i % 26)));
    bytes += texts.back() + (i == 30000 ? "\r" : (i == 30001 ? "\r\n" : "\n"));
  }
  testing_support::TemporaryFile file(bytes);
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "whole file held" : "read in blocks");
    RecordReader reader;
    ASSERT_TRUE(reader.open(file.path()));
    // The file is mapped; the size hint serves only a file that must be read instead.
    if (held) {
      ASSERT_TRUE(reader.hold_whole_file(bytes.size() / 2, true));
    }
    std::string_view record;
    for (size_t i = 0; i < texts.size(); ++i) {
      ASSERT_TRUE(reader.next(&record));
      ASSERT_EQ(record, texts[i]) << "record " << i;
    }
    const size_t n = texts.size();
    // The jumps mix near and far: steps 0, 1 and 2 have i at 0, 7919 and 15838 and seek to records
    // 0, 37909 and 15839. The modulo wraps i around, so later jumps also go backwards.
    for (size_t step = 0, i = 0; step < 3000; ++step, i = (i + 7919) % n) {
      size_t k = step % 3 == 0 ? i : (step % 3 == 1 ? (i + 29990) % n : (i + 1) % n);
      reader.seek(starts[k]);
      for (size_t j = k; j < std::min(n, k + 3); ++j) {
        ASSERT_TRUE(reader.next(&record)) << "record " << j << " after a seek to " << k;
        ASSERT_EQ(record, texts[j]) << "record " << j << " after a seek to " << k;
        ASSERT_EQ(reader.record_start(), starts[j]) << "record " << j << " after a seek to " << k;
      }
    }
    // The last LF ends a record and starts none, so a seek to the file size finds nothing.
    reader.seek(bytes.size());
    EXPECT_FALSE(reader.next(&record));
  }
}

}  // namespace
}  // namespace morvane
