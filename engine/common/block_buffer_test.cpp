#include "engine/common/block_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/common/test_support.h"

namespace morvane {
namespace {

constexpr size_t kBlock = BlockBuffer::kBlockSize;

char byte_at(uint64_t offset) { return static_cast<char>('a' + offset % 23); }

// True when the bytes from begin() to end() are those of the file at position().
bool holds_file_bytes(const BlockBuffer& buffer) {
  for (size_t i = buffer.begin(); i < buffer.end(); ++i) {
    if (buffer.data()[i] != byte_at(buffer.offset() + i)) return false;
  }
  return true;
}

TEST(BlockBufferTest, KeepsBytesNotTakenGrowsAndSeeks) {
  std::string bytes(3 * kBlock + 5, ' ');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = byte_at(i);
  testing_support::TemporaryFile file(bytes);
  BlockBuffer buffer;
  EXPECT_FALSE(buffer.open(file.path() + ".missing"));
  ASSERT_TRUE(buffer.open(file.path()));

  ASSERT_TRUE(buffer.fill());
  EXPECT_EQ(buffer.end(), kBlock);
  buffer.set_begin(kBlock - 10);
  ASSERT_TRUE(buffer.fill());  // the 10 bytes not taken move to the front
  EXPECT_EQ(buffer.begin(), 0u);
  EXPECT_EQ(buffer.offset(), kBlock - 10);
  EXPECT_EQ(buffer.end(), kBlock);
  EXPECT_TRUE(holds_file_bytes(buffer));

  ASSERT_TRUE(buffer.fill());  // nothing taken from a full buffer: it grows
  EXPECT_EQ(buffer.offset(), kBlock - 10);
  EXPECT_EQ(buffer.end(), 2 * kBlock);
  EXPECT_TRUE(holds_file_bytes(buffer));

  buffer.set_begin(buffer.end() - 3);
  while (buffer.fill()) EXPECT_TRUE(holds_file_bytes(buffer));
  EXPECT_TRUE(buffer.at_end_of_file());
  EXPECT_EQ(buffer.offset() + buffer.end(), bytes.size());
  EXPECT_FALSE(buffer.fill());

  buffer.seek(7);
  EXPECT_FALSE(buffer.at_end_of_file());
  EXPECT_EQ(buffer.position(), 7u);
  EXPECT_EQ(buffer.end(), 0u);
  ASSERT_TRUE(buffer.fill());  // a line fetched by its offset: a small read first
  EXPECT_EQ(buffer.data()[0], byte_at(7));
  EXPECT_EQ(buffer.end(), BlockBuffer::kSeekReadSize);
  EXPECT_TRUE(holds_file_bytes(buffer));

  // Seeks within the bytes read move in the buffer without reading.
  buffer.seek(7 + 300);
  EXPECT_EQ(buffer.offset(), 7u);
  EXPECT_EQ(buffer.begin(), 300u);
  buffer.seek(7 + 10);
  EXPECT_EQ(buffer.begin(), 10u);
  EXPECT_EQ(buffer.end(), BlockBuffer::kSeekReadSize);
  buffer.set_begin(buffer.end());
  ASSERT_TRUE(buffer.fill());  // then whole blocks again
  EXPECT_EQ(buffer.position(), 7 + BlockBuffer::kSeekReadSize);
  EXPECT_EQ(buffer.end(), kBlock);
  EXPECT_TRUE(holds_file_bytes(buffer));

  buffer.close();
  EXPECT_FALSE(buffer.is_open());
  EXPECT_EQ(buffer.position(), 0u);
}

}  // namespace
}  // namespace morvane
