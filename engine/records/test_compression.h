// Compressed and UTF-16/UTF-32 forms of a text, made with the same libraries the Engine reads
// them with, for the tests and fuzz targets of input decoding. Header-only; the Engine never
// includes it. The compressors exist only in builds with MORVANE_DECOMPRESSION.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/input_decoding.h"

#if MORVANE_DECOMPRESSION
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#endif

namespace morvane::test_compression {

#if MORVANE_DECOMPRESSION
// `text` compressed as one gzip member, zstd frame (with its checksum, as the zstd tool writes
// it), xz stream or bzip2 stream; `coding` names which. Small levels: the fuzz targets compress
// for every input.
inline std::string compress(InputCoding coding, std::string_view text) {
  std::string out;
  switch (coding) {
    case InputCoding::kGzip: {
      z_stream z{};
      deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      out.resize(deflateBound(&z, text.size()) + 32);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
      z.avail_in = static_cast<uInt>(text.size());
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, Z_FINISH);
      out.resize(z.total_out);
      deflateEnd(&z);
      break;
    }
    case InputCoding::kZstd: {
      ZSTD_CCtx* context = ZSTD_createCCtx();
      ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
      out.resize(ZSTD_compressBound(text.size()));
      out.resize(ZSTD_compress2(context, out.data(), out.size(), text.data(), text.size()));
      ZSTD_freeCCtx(context);
      break;
    }
    case InputCoding::kXz: {
      out.resize(lzma_stream_buffer_bound(text.size()));
      size_t position = 0;
      lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr,
                              reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                              reinterpret_cast<uint8_t*>(out.data()), &position, out.size());
      out.resize(position);
      break;
    }
    case InputCoding::kBzip2: {
      unsigned int length = static_cast<unsigned int>(text.size() + text.size() / 100 + 600);
      out.resize(length);
      BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(text.data()),
                               static_cast<unsigned int>(text.size()), 1, 0, 30);
      out.resize(length);
      break;
    }
    default: return std::string(text);
  }
  return out;
}
#endif

// The four compressions.
inline const std::vector<InputCoding>& compressions() {
  static const std::vector<InputCoding> all = {InputCoding::kGzip, InputCoding::kZstd,
                                               InputCoding::kXz, InputCoding::kBzip2};
  return all;
}

// The characters `code_points` as UTF-16 (`bytes_per_unit` 2) or UTF-32 (4), with the
// byte-order mark first. Code points are written as they are, so a lone surrogate can be made.
inline std::string encode_units(const std::vector<uint32_t>& code_points, int bytes_per_unit,
                                bool big_endian) {
  std::string out;
  const auto unit = [&](uint32_t u) {
    for (int i = 0; i < bytes_per_unit; ++i) {
      const int shift = 8 * (big_endian ? bytes_per_unit - 1 - i : i);
      out.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
  };
  unit(0xFEFF);
  for (uint32_t c : code_points) {
    if (bytes_per_unit == 2 && c >= 0x10000 && c <= 0x10FFFF) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

// The UTF-8 form of `code_points` (none a surrogate, none beyond U+10FFFF).
inline std::string utf8_of(const std::vector<uint32_t>& code_points) {
  std::string out;
  for (uint32_t c : code_points) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// What decoding an input gives: its text, or where it is damaged.
struct Decoded {
  std::string text;
  bool damaged = false;
  InputCoding damage_coding = InputCoding::kPlain;
  uint64_t damage_offset = 0;
  InputCoding text_coding = InputCoding::kPlain;
};

// Decodes `input` as the Engine does (recognised by its first bytes), fed in pieces of
// `piece` bytes (0: whole).
inline Decoded decode_input(std::string_view input, size_t piece = 0) {
  struct Collect final : TextSink {
    std::string text;
    void write(std::string_view bytes) override { text.append(bytes); }
  } sink;
  Decoded decoded;
  InputDecoder decoder(recognise_coding(input.substr(0, kCodingHeaderBytes)));
  try {
    for (size_t at = 0; at < input.size(); at += piece == 0 ? input.size() : piece) {
      decoder.decode(input.substr(at, piece == 0 ? input.size() : piece), sink);
    }
    decoder.finish(sink);
  } catch (const DecodeError& error) {
    decoded.damaged = true;
    decoded.damage_coding = error.coding();
    decoded.damage_offset = error.offset();
  }
  decoded.text = std::move(sink.text);
  decoded.text_coding = decoder.text_coding();
  return decoded;
}

}  // namespace morvane::test_compression
