// Recognition and the text stage. The text stage holds back the first four bytes of the text
// (the longest byte-order mark) until it knows what the text is; plain text then passes through
// untouched, piece by piece, and UTF-16 or UTF-32 goes through a converter that takes code units
// split across pieces, pairs surrogates, and writes UTF-8 in large pieces. A code unit that is no
// character (a lone surrogate, a value beyond U+10FFFF) or a text that ends inside a code unit is
// a DecodeError at the first byte of that unit.
#include "engine/records/input_decoding.h"

#include <cstring>

namespace morvane {
namespace {

unsigned char byte_at(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

// Decoded text is handed on in pieces of about this size.
constexpr size_t kPieceBytes = 1 << 18;

// Appends the UTF-8 form of the character `c` (at most U+10FFFF, no surrogate).
void put_utf8(uint32_t c, std::string& out) {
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

// UTF-16 or UTF-32 text, its byte-order mark first, to UTF-8 without the mark.
class UnicodeConverter final : public Decoder {
 public:
  explicit UnicodeConverter(InputCoding coding)
      : coding_(coding),
        unit_bytes_(coding == InputCoding::kUtf32LE || coding == InputCoding::kUtf32BE ? 4u : 2u),
        big_endian_(coding == InputCoding::kUtf16BE || coding == InputCoding::kUtf32BE) {
    out_.reserve(kPieceBytes + 8);
  }

  void decode(std::string_view bytes, TextSink& sink) override {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    // A code unit begun in the piece before.
    while (partial_count_ > 0 && i < n) {
      partial_[partial_count_++] = p[i++];
      if (partial_count_ == unit_bytes_) {
        partial_count_ = 0;
        take(unit(partial_), offset_ + i - unit_bytes_);
      }
    }
    for (; i + unit_bytes_ <= n; i += unit_bytes_) {
      const uint32_t u = unit(p + i);
      // Most text is ASCII: one byte out, nothing to check (the mark itself is not ASCII).
      if (u < 0x80 && high_ == 0) {
        out_.push_back(static_cast<char>(u));
      } else {
        take(u, offset_ + i);
      }
      if (out_.size() >= kPieceBytes) flush(sink);
    }
    for (; i < n; ++i) partial_[partial_count_++] = p[i];
    offset_ += n;
    flush(sink);
  }

  void finish(TextSink& sink) override {
    if (partial_count_ > 0) throw DecodeError(coding_, offset_ - partial_count_);
    if (high_ != 0) throw DecodeError(coding_, high_offset_);
    flush(sink);
  }

 private:
  uint32_t unit(const unsigned char* b) const {
    if (unit_bytes_ == 2) {
      return big_endian_ ? (uint32_t{b[0]} << 8) | b[1] : (uint32_t{b[1]} << 8) | b[0];
    }
    return big_endian_
               ? (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]
               : (uint32_t{b[3]} << 24) | (uint32_t{b[2]} << 16) | (uint32_t{b[1]} << 8) | b[0];
  }

  // The code unit `u` whose first byte is at `at` in the text.
  void take(uint32_t u, uint64_t at) {
    if (at == 0) return;  // the byte-order mark
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    const bool low = u >= 0xDC00 && u <= 0xDFFF;
    if (unit_bytes_ == 4) {
      if (high || low || u > 0x10FFFF) throw DecodeError(coding_, at);
      put_utf8(u, out_);
      return;
    }
    if (high_ != 0) {
      if (!low) throw DecodeError(coding_, high_offset_);
      put_utf8(0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00), out_);
      high_ = 0;
      return;
    }
    if (high) {
      high_ = u;
      high_offset_ = at;
      return;
    }
    if (low) throw DecodeError(coding_, at);
    put_utf8(u, out_);
  }

  void flush(TextSink& sink) {
    if (out_.empty()) return;
    sink.write(out_);
    out_.clear();
  }

  InputCoding coding_;
  size_t unit_bytes_;
  bool big_endian_;
  uint64_t offset_ = 0;  // text bytes taken before the current piece
  unsigned char partial_[4] = {};
  size_t partial_count_ = 0;
  uint32_t high_ = 0;  // a high surrogate waiting for its low one
  uint64_t high_offset_ = 0;
  std::string out_;
};

}  // namespace

InputCoding recognise_text_coding(std::string_view first) {
  if (first.size() >= 4 && byte_at(first, 0) == 0xFF && byte_at(first, 1) == 0xFE &&
      byte_at(first, 2) == 0 && byte_at(first, 3) == 0) {
    return InputCoding::kUtf32LE;
  }
  if (first.size() >= 4 && byte_at(first, 0) == 0 && byte_at(first, 1) == 0 &&
      byte_at(first, 2) == 0xFE && byte_at(first, 3) == 0xFF) {
    return InputCoding::kUtf32BE;
  }
  if (first.size() >= 2 && byte_at(first, 0) == 0xFF && byte_at(first, 1) == 0xFE) {
    return InputCoding::kUtf16LE;
  }
  if (first.size() >= 2 && byte_at(first, 0) == 0xFE && byte_at(first, 1) == 0xFF) {
    return InputCoding::kUtf16BE;
  }
  return InputCoding::kPlain;
}

InputCoding recognise_coding(std::string_view first) {
  const auto starts = [&](std::string_view magic, size_t at = 0) {
    return first.size() >= at + magic.size() && first.substr(at, magic.size()) == magic;
  };
  using namespace std::string_view_literals;
  if (starts("\x1F\x8B\x08"sv)) return InputCoding::kGzip;
  if (starts("\x28\xB5\x2F\xFD"sv)) return InputCoding::kZstd;
  if (starts("\xFD" "7zXZ\0"sv)) return InputCoding::kXz;
  if (starts("BZh"sv) && first.size() >= 4 && first[3] >= '1' && first[3] <= '9' &&
      (starts("\x31\x41\x59\x26\x53\x59"sv, 4) || starts("\x17\x72\x45\x38\x50\x90"sv, 4))) {
    return InputCoding::kBzip2;
  }
  return recognise_text_coding(first);
}

bool is_compression(InputCoding coding) {
  return coding == InputCoding::kGzip || coding == InputCoding::kZstd ||
         coding == InputCoding::kXz || coding == InputCoding::kBzip2;
}

std::string_view coding_name(InputCoding coding) {
  switch (coding) {
    case InputCoding::kGzip: return "gzip";
    case InputCoding::kZstd: return "zstd";
    case InputCoding::kXz: return "xz";
    case InputCoding::kBzip2: return "bzip2";
    case InputCoding::kUtf16LE:
    case InputCoding::kUtf16BE: return "UTF-16";
    case InputCoding::kUtf32LE:
    case InputCoding::kUtf32BE: return "UTF-32";
    case InputCoding::kPlain: break;
  }
  return "";
}

bool can_decode(InputCoding coding) {
  return !is_compression(coding) || make_decompressor(coding) != nullptr;
}

// The text after any decompression: its first bytes decide whether it passes through or is
// converted.
class InputDecoder::TextStage final : public TextSink {
 public:
  TextSink* out = nullptr;

  void write(std::string_view bytes) override {
    if (decided_) {
      pass(bytes);
      return;
    }
    const size_t wanted = std::min(sizeof head_ - head_count_, bytes.size());
    std::memcpy(head_ + head_count_, bytes.data(), wanted);
    head_count_ += wanted;
    bytes.remove_prefix(wanted);
    if (head_count_ < sizeof head_) return;
    decide();
    pass(bytes);
  }

  void end() {
    if (!decided_) decide();
    if (converter_) converter_->finish(*out);
  }

  InputCoding coding() const { return coding_; }

 private:
  void decide() {
    decided_ = true;
    coding_ = recognise_text_coding(std::string_view(head_, head_count_));
    if (coding_ != InputCoding::kPlain) converter_ = std::make_unique<UnicodeConverter>(coding_);
    pass(std::string_view(head_, head_count_));
  }

  void pass(std::string_view bytes) {
    if (bytes.empty()) return;
    if (converter_) {
      converter_->decode(bytes, *out);
    } else {
      out->write(bytes);
    }
  }

  char head_[4] = {};
  size_t head_count_ = 0;
  bool decided_ = false;
  InputCoding coding_ = InputCoding::kPlain;
  std::unique_ptr<Decoder> converter_;
};

InputDecoder::InputDecoder(InputCoding coding) : text_(std::make_unique<TextStage>()) {
  if (is_compression(coding)) {
    decompressor_ = make_decompressor(coding);
    if (!decompressor_) throw std::logic_error("no decompressor in this build");
  }
}

InputDecoder::~InputDecoder() = default;

void InputDecoder::decode(std::string_view bytes, TextSink& sink) {
  text_->out = &sink;
  if (decompressor_) {
    decompressor_->decode(bytes, *text_);
  } else {
    text_->write(bytes);
  }
}

void InputDecoder::finish(TextSink& sink) {
  text_->out = &sink;
  if (decompressor_) decompressor_->finish(*text_);
  text_->end();
}

InputCoding InputDecoder::text_coding() const { return text_->coding(); }

}  // namespace morvane
