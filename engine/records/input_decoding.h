// Inputs as users have them: plain bytes, a compressed export (gzip, zstd, xz, bzip2), or text
// in UTF-16 or UTF-32 that starts with its byte-order mark. What an input is, is told by its
// first bytes alone, never by its name. An InputDecoder turns the input's bytes, fed in pieces of
// any size, into the text the Engine reads: decompressed once, then converted to UTF-8 when that
// text starts with a UTF-16 or UTF-32 byte-order mark (the mark dropped). Text without a mark
// passes as it is, byte for byte. Pure: no file, no platform; a damaged input is a DecodeError
// that says where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morvane {

enum class InputCoding { kPlain, kGzip, kZstd, kXz, kBzip2, kUtf16LE, kUtf16BE, kUtf32LE, kUtf32BE };

// The most first bytes recognise_coding looks at.
constexpr size_t kCodingHeaderBytes = 10;

// What the first bytes of an input say it is. `first` holds the input's first
// kCodingHeaderBytes bytes, or all of it when it is shorter. A compression is told by its
// header: gzip 1F 8B 08, zstd 28 B5 2F FD, xz FD "7zXZ" 00, bzip2 "BZh1" to "BZh9" followed by
// the magic of a block or of the stream's end (a plain list may well start with a key like
// "BZh5..."). Otherwise a byte-order mark tells UTF-32 (FF FE 00 00, 00 00 FE FF) or UTF-16
// (FF FE, FE FF); everything else, a UTF-8 mark too, is plain.
InputCoding recognise_coding(std::string_view first);
// The same for a text that is known not to be compressed (the text inside a compressed input):
// only the byte-order marks count.
InputCoding recognise_text_coding(std::string_view first);

bool is_compression(InputCoding coding);
// "gzip", "zstd", "xz", "bzip2", "UTF-16", "UTF-32"; empty for plain bytes.
std::string_view coding_name(InputCoding coding);
// True when this build decodes `coding`: the text codings always; the compressions only where the
// Engine was built with their libraries.
bool can_decode(InputCoding coding);

// A damaged input. For a compression, `offset` is the byte of the compressed input at which the
// damage was found (its length when the stream is cut short); for UTF-16 and UTF-32 it is the
// first byte of the code unit that is no character, counted in the text from its mark on (inside
// a compressed input: in the decompressed text).
class DecodeError : public std::runtime_error {
 public:
  DecodeError(InputCoding coding, uint64_t offset)
      : std::runtime_error("damaged input"), coding_(coding), offset_(offset) {}
  InputCoding coding() const { return coding_; }
  uint64_t offset() const { return offset_; }

 private:
  InputCoding coding_;
  uint64_t offset_;
};

// Where decoded text goes, piece by piece (a piece is valid only during the call).
class TextSink {
 public:
  virtual void write(std::string_view text) = 0;

 protected:
  ~TextSink() = default;
};

// One step of decoding: bytes in, bytes out, in pieces of any size.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // Decodes the next bytes of the input and writes what they give to `sink`.
  virtual void decode(std::string_view bytes, TextSink& sink) = 0;
  // The input has ended: writes what is left; a stream cut short is a DecodeError.
  virtual void finish(TextSink& sink) = 0;
};

// The decompressor of `coding` (gzip, zstd, xz or bzip2); null when this build has none. It reads
// a stream that continues with further members or frames (as `cat a.gz b.gz` makes) to its end;
// bytes after the last one that begin no other are damage.
std::unique_ptr<Decoder> make_decompressor(InputCoding coding);

// The whole decoding of one input whose first bytes told `coding` (recognise_coding): the
// decompressor when it is compressed, then the text's own byte-order mark, if any, decides the
// conversion to UTF-8. Needs can_decode(coding).
class InputDecoder : public Decoder {
 public:
  explicit InputDecoder(InputCoding coding);
  ~InputDecoder() override;
  void decode(std::string_view bytes, TextSink& sink) override;
  void finish(TextSink& sink) override;
  // What the text turned out to be once its first bytes are known (kPlain before).
  InputCoding text_coding() const;

 private:
  class TextStage;
  std::unique_ptr<Decoder> decompressor_;
  std::unique_ptr<TextStage> text_;
};

}  // namespace morvane
