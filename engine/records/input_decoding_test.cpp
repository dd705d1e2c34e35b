/*
 * Checks that an input is recognised by its first bytes and decoded to the same text, or to damage
 * at the same offset, however it is cut into pieces. Recognition is tested on short literals; the
 * other tests send bytes through decode_input and compare the text, the text coding and the damage
 * it reports. UTF-16 and UTF-32 inputs are made by encode_units, which puts the byte-order mark
 * first, so expected offsets count that mark. Tests that need real compressed streams are compiled
 * only where MORVANE_DECOMPRESSION is set.
 */
#include "engine/records/input_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/records/test_compression.h"

namespace morvane {
namespace {

using test_compression::decode_input;
using test_compression::Decoded;
using test_compression::encode_units;
using test_compression::utf8_of;

// Keeps printable ASCII and writes other bytes as \xNN, so that NULs and broken UTF-8 stay
// readable in failure messages. The loop variable is unsigned because a negative char would be
// printed with its sign extended, FF as FFFFFFFF.
std::string visible(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

TEST(InputDecodingTest, RecognisesAnInputByItsFirstBytes) {
  using namespace std::string_view_literals;
  // The sv suffix takes the length from the literal, so NULs inside a header count. A literal such
  // as "\xFD" "7zXZ" is in two parts because a hex escape would otherwise swallow the 7 as another
  // digit.
  struct Case {
    std::string_view first;
    InputCoding coding;
  } cases[] = {
      {"\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03"sv, InputCoding::kGzip},
      {"\x1F\x8B\x08"sv, InputCoding::kGzip},
      {"\x1F\x8B\x07\x00"sv, InputCoding::kPlain},  // no deflate data
      {"\x1F\x8B"sv, InputCoding::kPlain},
      {"\x28\xB5\x2F\xFD\x24\x00"sv, InputCoding::kZstd},
      {"\x28\xB5\x2F"sv, InputCoding::kPlain},
      {"\xFD" "7zXZ\0\0\x04"sv, InputCoding::kXz},
      {"\xFD" "7zXZ"sv, InputCoding::kPlain},
      {"BZh91AY&SY"sv, InputCoding::kBzip2},                  // a block follows
      {"BZh1\x17\x72\x45\x38\x50\x90"sv, InputCoding::kBzip2},  // the empty stream
      {"BZh9x"sv, InputCoding::kPlain},                       // a key that starts like one
      {"BZh5AAAAAA"sv, InputCoding::kPlain},
      {"BZh01AY&SY"sv, InputCoding::kPlain},
      {"BZh91AY&S"sv, InputCoding::kPlain},
      {"\xFF\xFE" "a\0"sv, InputCoding::kUtf16LE},
      {"\xFE\xFF\0a"sv, InputCoding::kUtf16BE},
      {"\xFF\xFE"sv, InputCoding::kUtf16LE},
      {"\xFF\xFE\0\0a\0\0\0"sv, InputCoding::kUtf32LE},
      {"\0\0\xFE\xFF\0\0\0a"sv, InputCoding::kUtf32BE},
      {"\xEF\xBB\xBF" "a"sv, InputCoding::kPlain},  // UTF-8 is read as bytes, as always
      {"\xFF"sv, InputCoding::kPlain},
      {"a.txt.gz"sv, InputCoding::kPlain},
      {""sv, InputCoding::kPlain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recognise_coding(c.first), c.coding) << visible(c.first);
  }
  // Inside a compressed input only a byte-order mark counts.
  EXPECT_EQ(recognise_text_coding("\x1F\x8B\x08\x00"sv), InputCoding::kPlain);
  EXPECT_EQ(recognise_text_coding("\xFE\xFF\0a"sv), InputCoding::kUtf16BE);
}

TEST(InputDecodingTest, PlainBytesPassUnchanged) {
  using namespace std::string_view_literals;
  // The texts of fewer than four bytes never fill the head that the text stage holds back, so only
  // finish() decides on them and passes them on. In "x\xFF\xFE\0\0" the mark comes after the first
  // byte and therefore counts as plain data.
  for (std::string_view bytes : {""sv, "a"sv, "a\r\nb\rc\n"sv, "x\xFF\xFE\0\0"sv, "\xEF\xBB\xBFk\n"sv,
                                 "BZh9x\n"sv, "\x1F"sv}) {
    // With pieces of 3 the head is filled by two writes: three bytes are held, the next piece
    // gives the fourth, and its other two must follow in order.
    for (size_t piece : {0, 1, 3}) {
      const Decoded decoded = decode_input(bytes, piece);
      EXPECT_FALSE(decoded.damaged) << visible(bytes);
      EXPECT_EQ(decoded.text, bytes) << visible(bytes) << " in pieces of " << piece;
      EXPECT_EQ(decoded.text_coding, InputCoding::kPlain);
    }
  }
}

// The sample text: ASCII with every line end, two-, three- and four-byte characters.
const std::vector<uint32_t> kSample = {'k', 'e', 'y', ' ', 0xE9, '\r', '\n', 0x20AC, '\r',
                                       0x1F600, '\n', 0, 'z', 0xFFFD, 0x10FFFF};

// The sample reaches each UTF-8 length; 0x1F600 becomes the pair D83D DE00 in UTF-16 and must come
// back as one four-byte character. Its NUL must not be the first character: after a UTF-16 LE mark
// it would give FF FE 00 00, which is read as the UTF-32 LE mark.
TEST(InputDecodingTest, Utf16AndUtf32BecomeUtf8WithoutTheirMark) {
  struct Case {
    const char* what;
    int unit;
    bool big_endian;
    InputCoding coding;
  } cases[] = {{"UTF-16 LE", 2, false, InputCoding::kUtf16LE},
               {"UTF-16 BE", 2, true, InputCoding::kUtf16BE},
               {"UTF-32 LE", 4, false, InputCoding::kUtf32LE},
               {"UTF-32 BE", 4, true, InputCoding::kUtf32BE}};
  for (const Case& c : cases) {
    // A second mark is a character of the text, kept as UTF-8 (the first record drops it later).
    for (const std::vector<uint32_t>& text :
         {kSample, std::vector<uint32_t>{}, std::vector<uint32_t>{0xFEFF, 'a'}}) {
      const std::string input = encode_units(text, c.unit, c.big_endian);
      // Pieces of odd size cut code units and surrogate pairs apart, so the converter must carry a
      // partial unit and a waiting high surrogate from one call to the next.
      for (size_t piece : {0, 1, 3, 5}) {
        const Decoded decoded = decode_input(input, piece);
        EXPECT_FALSE(decoded.damaged) << c.what << " in pieces of " << piece;
        EXPECT_EQ(visible(decoded.text), visible(utf8_of(text)))
            << c.what << " in pieces of " << piece;
        // Holds for the empty text too: the mark alone decides the coding although no text comes
        // out.
        EXPECT_EQ(decoded.text_coding, c.coding) << c.what;
      }
    }
  }
}

// Offsets are counted from the mark. For {'a', 0xD83D} in UTF-16 the mark fills bytes 0 and 1, the
// letter 2 and 3, and the surrogate starts at 4. A high surrogate without its low one is reported
// at its own place, not at the unit that revealed it, hence 2 for two high ones in a row.
TEST(InputDecodingTest, NoCharacterIsDamageAtItsFirstByte) {
  struct Case {
    const char* what;
    int unit;
    std::vector<uint32_t> units;
    size_t cut;  // bytes taken off the end
    uint64_t offset;
  } cases[] = {
      {"lone high surrogate at the end", 2, {'a', 0xD83D}, 0, 4},
      {"high surrogate before a letter", 2, {'a', 0xD83D, 'b'}, 0, 4},
      {"two high surrogates", 2, {0xD83D, 0xD83D, 0xDE00}, 0, 2},
      {"lone low surrogate", 2, {'a', 'b', 0xDE00, 'c'}, 0, 6},
      {"odd byte count", 2, {'a', 'b'}, 1, 4},
      {"a mark and one byte", 2, {'a'}, 1, 2},
      {"beyond U+10FFFF", 4, {'a', 0x110000}, 0, 8},
      {"a surrogate in UTF-32", 4, {0xD800}, 0, 4},
      {"UTF-32 cut in a unit", 4, {'a', 'b'}, 3, 8},
  };
  for (const Case& c : cases) {
    for (bool big_endian : {false, true}) {
      std::string input = encode_units(c.units, c.unit, big_endian);
      // Cutting bytes off leaves a partial unit for finish() to report: 'a', 'b' in UTF-32 with
      // the mark is 12 bytes, and without the last 3 one byte of the unit at 8 remains.
      input.resize(input.size() - c.cut);
      for (size_t piece : {0, 1, 3}) {
        const Decoded decoded = decode_input(input, piece);
        EXPECT_TRUE(decoded.damaged) << c.what;
        EXPECT_EQ(decoded.damage_offset, c.offset) << c.what << " in pieces of " << piece;
        // coding_name gives both byte orders one name, so a single expectation serves both.
        EXPECT_EQ(coding_name(decoded.damage_coding), c.unit == 2 ? "UTF-16" : "UTF-32");
      }
    }
  }
}

TEST(InputDecodingTest, TextCodingsAreAlwaysDecodedCompressionsWhereBuilt) {
  for (InputCoding coding : {InputCoding::kPlain, InputCoding::kUtf16LE, InputCoding::kUtf16BE,
                             InputCoding::kUtf32LE, InputCoding::kUtf32BE}) {
    EXPECT_TRUE(can_decode(coding));
  }
  for (InputCoding coding : test_compression::compressions()) {
    // can_decode asks make_decompressor for a compression, so the answer follows the build, while
    // is_compression is the same in every build.
    EXPECT_EQ(can_decode(coding), MORVANE_DECOMPRESSION != 0) << coding_name(coding);
    EXPECT_TRUE(is_compression(coding));
  }
}

#if MORVANE_DECOMPRESSION

// About 700 KB of lines that compress moderately (several output pieces of every decompressor).
std::string long_text() {
  std::string text;
  uint32_t state = 7;
  for (int line = 0; line < 40000; ++line) {
    // The fixed start value and unsigned arithmetic, which wraps modulo 2^32, give the same text
    // on every run; the first line is "key51764 value 0".
    state = state * 1103515245 + 12345;
    text += "key" + std::to_string(state % 100000) + " value " + std::to_string(line) + "\r\n";
  }
  return text;
}

TEST(InputDecodingTest, DecompressesWhateverThePieces) {
  const std::string text = long_text();
  for (InputCoding coding : test_compression::compressions()) {
    const std::string input = test_compression::compress(coding, text);
    // An unrecognised stream would be decoded as plain bytes, so the test stops here rather than
    // fail on the text.
    ASSERT_EQ(recognise_coding(input.substr(0, kCodingHeaderBytes)), coding);
    for (size_t piece : {0, 1, 4093}) {
      // One-byte pieces of the whole text take long: a part of it serves.
      const std::string& whole = piece == 1 ? test_compression::compress(coding, text.substr(0, 5000))
                                            : input;
      const Decoded decoded = decode_input(whole, piece);
      EXPECT_FALSE(decoded.damaged) << coding_name(coding) << " in pieces of " << piece;
      EXPECT_EQ(decoded.text, piece == 1 ? text.substr(0, 5000) : text)
          << coding_name(coding) << " in pieces of " << piece;
    }
  }
}

// The first header tells the coding for the whole input. One-byte pieces put the border between
// the streams between two calls, so the decompressor has to go on after a stream has ended.
TEST(InputDecodingTest, ConcatenatedStreamsAreOneInput) {
  for (InputCoding coding : test_compression::compressions()) {
    const std::string input =
        test_compression::compress(coding, "a\nb\n") + test_compression::compress(coding, "c\n");
    for (size_t piece : {0, 1}) {
      const Decoded decoded = decode_input(input, piece);
      EXPECT_FALSE(decoded.damaged) << coding_name(coding);
      EXPECT_EQ(decoded.text, "a\nb\nc\n") << coding_name(coding) << " in pieces of " << piece;
    }
  }
}

TEST(InputDecodingTest, AStreamCutShortIsDamageAtItsEnd) {
  for (InputCoding coding : test_compression::compressions()) {
    const std::string input = test_compression::compress(coding, "alpha\nbeta\ngamma\n");
    // Starts at 1 because an empty input is plain and complete.
    for (size_t cut = 1; cut < input.size(); ++cut) {
      const Decoded decoded = decode_input(std::string_view(input).substr(0, cut));
      // How many bytes are needed depends on the format: gzip is told from 3, so its cuts at 1 and
      // 2 come here, while bzip2 needs all 10.
      if (recognise_coding(input.substr(0, std::min(cut, kCodingHeaderBytes))) != coding) {
        // Too short to be told: read as plain bytes, as the input is.
        EXPECT_FALSE(decoded.damaged);
        continue;
      }
      EXPECT_TRUE(decoded.damaged) << coding_name(coding) << " cut at " << cut;
      EXPECT_EQ(decoded.damage_offset, cut) << coding_name(coding) << " cut at " << cut;
      EXPECT_EQ(decoded.damage_coding, coding);
    }
  }
}

TEST(InputDecodingTest, DamagedOrTrailingBytesAreNeverAShortSuccess) {
  const std::string text = long_text().substr(0, 20000);
  for (InputCoding coding : test_compression::compressions()) {
    const std::string input = test_compression::compress(coding, text);
    // A changed byte in the middle of the data, and bytes behind the stream that begin none.
    std::string changed = input;
    // The XOR flips four bits, so the byte differs from the old one whatever its value was.
    changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x55);
    for (const std::string& damaged : {changed, input + "xyz\n", input + std::string(1, '\0')}) {
      const Decoded decoded = decode_input(damaged);
      EXPECT_TRUE(decoded.damaged) << coding_name(coding);
      // Only an upper bound is checked, since a changed byte may be noticed only later in the
      // stream, for instance by a checksum. Text written before that point is not compared.
      EXPECT_LE(decoded.damage_offset, damaged.size()) << coding_name(coding);
      EXPECT_EQ(decoded.damage_coding, coding);
    }
  }
}

TEST(InputDecodingTest, CompressedUtf16IsDecompressedThenConverted) {
  const std::string utf16 = encode_units(kSample, 2, true);
  for (InputCoding coding : test_compression::compressions()) {
    // The piece size applies to the compressed bytes; the text stage receives whatever pieces the
    // decompressor writes.
    const Decoded decoded = decode_input(test_compression::compress(coding, utf16), 1);
    EXPECT_FALSE(decoded.damaged) << coding_name(coding);
    EXPECT_EQ(decoded.text, utf8_of(kSample)) << coding_name(coding);
    EXPECT_EQ(decoded.text_coding, InputCoding::kUtf16BE);
    // Damage inside the text is counted in the decompressed text.
    std::string odd = utf16;
    odd.pop_back();
    const Decoded damaged = decode_input(test_compression::compress(coding, odd));
    EXPECT_TRUE(damaged.damaged);
    EXPECT_EQ(damaged.damage_coding, InputCoding::kUtf16BE);
    // The sample is 18 units with its mark, 36 bytes, so 35 remain and the partial unit starts at
    // 34. The high surrogate waiting at 32 is not the one reported, because finish() looks at the
    // partial unit first.
    EXPECT_EQ(damaged.damage_offset, odd.size() - 1);
  }
}

#endif

}  // namespace
}  // namespace morvane
