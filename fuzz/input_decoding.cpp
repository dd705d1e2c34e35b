// The decoding reader of inputs: any bytes, recognised by their first bytes and decoded in pieces
// of any size, give the same text (or the same damage) as decoded whole; compressed text
// decompresses back to what the text itself decodes to, and a compressed stream cut short is
// always damage at its end, never a short success; UTF-16 and UTF-32 of any characters come back
// as their UTF-8.
// Input: [flags][bytes]. Flags bits 0-1: what the bytes are made into (0 the input itself,
// 1 compressed, 2 characters written as UTF-16 or UTF-32, 3 compressed and cut); bits 2-3: the
// compression, or UTF-16/UTF-32 and the byte order; bits 4-6: the size of the pieces.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/records/input_decoding.h"
#include "engine/records/test_compression.h"

namespace {

using morvane::InputCoding;
using morvane::test_compression::Decoded;

// The text of `bytes` read as text that is not compressed (what the Engine makes of the inside
// of a compressed input).
Decoded decode_as_text(std::string_view bytes) {
  struct Collect final : morvane::TextSink {
    std::string text;
    void write(std::string_view piece) override { text.append(piece); }
  } sink;
  Decoded decoded;
  morvane::InputDecoder decoder(InputCoding::kPlain);
  try {
    decoder.decode(bytes, sink);
    decoder.finish(sink);
  } catch (const morvane::DecodeError& error) {
    decoded.damaged = true;
    decoded.damage_coding = error.coding();
    decoded.damage_offset = error.offset();
  }
  decoded.text = std::move(sink.text);
  return decoded;
}

bool same(const Decoded& a, const Decoded& b) {
  if (a.damaged != b.damaged) return false;
  if (!a.damaged) return a.text == b.text;
  return a.damage_coding == b.damage_coding && a.damage_offset == b.damage_offset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  const uint8_t flags = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  static constexpr size_t kPieces[] = {0, 1, 2, 3, 7, 64, 4096, 65536};
  const size_t piece = kPieces[(flags >> 4) & 7];
  namespace tc = morvane::test_compression;

  switch (flags & 3) {
    case 0: {
      const std::string_view first = bytes.substr(0, morvane::kCodingHeaderBytes);
      if (!morvane::can_decode(morvane::recognise_coding(first))) return 0;
      const Decoded whole = tc::decode_input(bytes);
      const Decoded pieces = tc::decode_input(bytes, piece);
      if (whole.damaged != pieces.damaged) __builtin_trap();
      if (!whole.damaged && whole.text != pieces.text) __builtin_trap();
      // What is decoded before damage is found is a beginning of the same text.
      const std::string& shorter = whole.text.size() < pieces.text.size() ? whole.text : pieces.text;
      const std::string& longer = whole.text.size() < pieces.text.size() ? pieces.text : whole.text;
      if (longer.compare(0, shorter.size(), shorter) != 0) __builtin_trap();
      // Text codings find damage at the same byte whatever the pieces.
      if (whole.damaged && !morvane::is_compression(whole.damage_coding) && !same(whole, pieces)) {
        __builtin_trap();
      }
      // Plain bytes pass as they are.
      if (morvane::recognise_coding(first) == InputCoding::kPlain &&
          whole.text_coding == InputCoding::kPlain && (whole.damaged || whole.text != bytes)) {
        __builtin_trap();
      }
      break;
    }
#if MORVANE_DECOMPRESSION
    case 1:
    case 3: {
      const InputCoding coding = tc::compressions()[(flags >> 2) & 3];
      const std::string compressed = tc::compress(coding, bytes);
      if (compressed.size() <= morvane::kCodingHeaderBytes) __builtin_trap();
      if ((flags & 3) == 1) {
        if (!same(tc::decode_input(compressed, piece), decode_as_text(bytes))) __builtin_trap();
        break;
      }
      // Cut where the last bytes say, past the header that tells the compression.
      const size_t room = compressed.size() - morvane::kCodingHeaderBytes;
      const size_t cut = morvane::kCodingHeaderBytes +
                         (bytes.empty() ? 0 : static_cast<uint8_t>(bytes.back()) * 257u % room);
      const Decoded decoded = tc::decode_input(std::string_view(compressed).substr(0, cut), piece);
      if (!decoded.damaged) __builtin_trap();
      // Unless the text inside is damaged itself (and that may be found first), the damage is the
      // stream's end.
      if (!decode_as_text(bytes).damaged &&
          (decoded.damage_coding != coding || decoded.damage_offset != cut)) {
        __builtin_trap();
      }
      break;
    }
#endif
    case 2: {
      // Three bytes a character, surrogates and values beyond U+10FFFF folded away.
      std::vector<uint32_t> characters;
      for (size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        uint32_t c = (uint32_t{static_cast<uint8_t>(bytes[i])} << 16 |
                      uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8 |
                      static_cast<uint8_t>(bytes[i + 2])) % 0x110000;
        if (c >= 0xD800 && c <= 0xDFFF) c -= 0x800;
        characters.push_back(c);
      }
      const int unit = (flags & 4) ? 4 : 2;
      // FF FE 00 00 is the mark of UTF-32: UTF-16 text that starts with U+0000 reads as that.
      if (unit == 2 && !(flags & 8) && !characters.empty() && characters[0] == 0) return 0;
      const std::string encoded = tc::encode_units(characters, unit, (flags & 8) != 0);
      const Decoded decoded = tc::decode_input(encoded, piece);
      if (decoded.damaged || decoded.text != tc::utf8_of(characters)) __builtin_trap();
      break;
    }
    default: break;
  }
  return 0;
}
