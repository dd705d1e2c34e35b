// The decompressors of input_decoding.h over the system's libraries: zlib (gzip), libzstd,
// liblzma (xz) and libbz2. Each takes its input in pieces of any size, writes what it has
// decompressed in large pieces, and goes on with the next member or frame of a stream made of
// several. The end of the input in the middle of a member is damage at the input's length; a
// library's refusal of a byte is damage at the bytes it had taken. A build without the libraries
// (MORVANE_DECOMPRESSION off) has no decompressor at all.
#include <new>

#include "engine/records/input_decoding.h"

#if MORVANE_DECOMPRESSION
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <climits>
#endif

namespace morvane {

#if MORVANE_DECOMPRESSION
namespace {

constexpr size_t kOutputBytes = 1 << 18;
// The libraries count input in 32-bit units: a piece is given in parts of at most this size.
constexpr size_t kLargestInput = size_t{1} << 30;

// A decompressor whose library counts its input in 32 bits: the bytes go to run() in pieces it
// can hold.
class PieceDecompressor : public Decoder {
 public:
  void decode(std::string_view bytes, TextSink& sink) final {
    while (!bytes.empty()) {
      const size_t part = std::min(bytes.size(), kLargestInput);
      run(bytes.substr(0, part), sink);
      bytes.remove_prefix(part);
    }
  }

 protected:
  virtual void run(std::string_view bytes, TextSink& sink) = 0;
};

class GzipDecompressor final : public PieceDecompressor {
 public:
  GzipDecompressor() : out_(new unsigned char[kOutputBytes]) {
    // 16 + window bits: a gzip header and trailer, nothing else.
    if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~GzipDecompressor() override { inflateEnd(&z_); }

  void finish(TextSink& sink) override {
    run({}, sink);
    if (in_member_) throw DecodeError(InputCoding::kGzip, taken_);
  }

 private:
  void run(std::string_view bytes, TextSink& sink) override {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z_.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
      if (z_.avail_in > 0) in_member_ = true;
      z_.next_out = out_.get();
      z_.avail_out = kOutputBytes;
      const uInt before = z_.avail_in;
      const int result = inflate(&z_, Z_NO_FLUSH);
      taken_ += before - z_.avail_in;
      const size_t produced = kOutputBytes - z_.avail_out;
      if (produced > 0) sink.write({reinterpret_cast<const char*>(out_.get()), produced});
      if (result == Z_STREAM_END) {
        // A member ended; another may follow.
        in_member_ = false;
        inflateReset(&z_);
        if (z_.avail_in == 0) return;
        continue;
      }
      if (result == Z_MEM_ERROR) throw std::bad_alloc();
      // Z_BUF_ERROR: nothing more to do without input; the member goes on in the next piece.
      const bool waits = result == Z_BUF_ERROR && z_.avail_in == 0;
      if (result != Z_OK && !waits) throw DecodeError(InputCoding::kGzip, taken_);
      if (waits || (z_.avail_in == 0 && z_.avail_out > 0)) return;
    }
  }

  z_stream z_{};
  std::unique_ptr<unsigned char[]> out_;
  uint64_t taken_ = 0;
  bool in_member_ = false;
};

class ZstdDecompressor final : public Decoder {
 public:
  ZstdDecompressor() : stream_(ZSTD_createDStream()), out_(new char[kOutputBytes]) {
    if (stream_ == nullptr) throw std::bad_alloc();
  }
  ~ZstdDecompressor() override { ZSTD_freeDStream(stream_); }

  void decode(std::string_view bytes, TextSink& sink) override { run(bytes, sink); }

  void finish(TextSink& sink) override {
    run({}, sink);
    // Not 0: the last frame is not whole.
    if (hint_ != 0) throw DecodeError(InputCoding::kZstd, taken_);
  }

 private:
  void run(std::string_view bytes, TextSink& sink) {
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    for (;;) {
      ZSTD_outBuffer out{out_.get(), kOutputBytes, 0};
      const size_t taken_before = in.pos;
      const size_t result = ZSTD_decompressStream(stream_, &out, &in);
      if (ZSTD_isError(result)) {
        if (ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation) throw std::bad_alloc();
        throw DecodeError(InputCoding::kZstd, taken_ + in.pos);
      }
      if (out.pos > 0) sink.write({out_.get(), out.pos});
      // A call that did nothing (no input left after a whole frame) asks for the next frame's
      // header: that is no frame cut short.
      if (out.pos > 0 || in.pos > taken_before) hint_ = result;
      if (in.pos == in.size && out.pos < out.size) break;
    }
    taken_ += in.size;
  }

  ZSTD_DStream* stream_;
  std::unique_ptr<char[]> out_;
  uint64_t taken_ = 0;
  size_t hint_ = 1;  // 0 once a frame is whole and flushed
};

class XzDecompressor final : public Decoder {
 public:
  XzDecompressor() : out_(new uint8_t[kOutputBytes]) {
    // No memory limit (as xz itself); a concatenation of streams is one input.
    if (lzma_stream_decoder(&stream_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
      throw std::bad_alloc();
    }
  }
  ~XzDecompressor() override { lzma_end(&stream_); }

  void decode(std::string_view bytes, TextSink& sink) override { run(bytes, LZMA_RUN, sink); }

  void finish(TextSink& sink) override { run({}, LZMA_FINISH, sink); }

 private:
  void run(std::string_view bytes, lzma_action action, TextSink& sink) {
    stream_.next_in = reinterpret_cast<const uint8_t*>(bytes.data());
    stream_.avail_in = bytes.size();
    for (;;) {
      stream_.next_out = out_.get();
      stream_.avail_out = kOutputBytes;
      const lzma_ret result = lzma_code(&stream_, action);
      const size_t produced = kOutputBytes - stream_.avail_out;
      if (produced > 0) sink.write({reinterpret_cast<const char*>(out_.get()), produced});
      if (result == LZMA_STREAM_END) return;
      if (result == LZMA_MEM_ERROR) throw std::bad_alloc();
      if (result != LZMA_OK) throw DecodeError(InputCoding::kXz, stream_.total_in);
      if (stream_.avail_in == 0 && stream_.avail_out > 0 && action == LZMA_RUN) return;
    }
  }

  lzma_stream stream_{};  // LZMA_STREAM_INIT: all zero
  std::unique_ptr<uint8_t[]> out_;
};

class Bzip2Decompressor final : public PieceDecompressor {
 public:
  Bzip2Decompressor() : out_(new char[kOutputBytes]) { start(); }
  ~Bzip2Decompressor() override {
    if (started_) BZ2_bzDecompressEnd(&stream_);
  }

  void finish(TextSink& sink) override {
    run({}, sink);
    if (in_stream_) throw DecodeError(InputCoding::kBzip2, taken_);
  }

 private:
  void start() {
    stream_ = bz_stream{};
    if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw std::bad_alloc();
    started_ = true;
  }

  void run(std::string_view bytes, TextSink& sink) override {
    stream_.next_in = const_cast<char*>(bytes.data());
    stream_.avail_in = static_cast<unsigned int>(bytes.size());
    for (;;) {
      if (!started_) {
        if (stream_.avail_in == 0) return;
        // The next stream of a concatenation: a fresh decompressor goes on where it stopped.
        char* next = stream_.next_in;
        const unsigned int left = stream_.avail_in;
        start();
        stream_.next_in = next;
        stream_.avail_in = left;
      }
      if (stream_.avail_in > 0) in_stream_ = true;
      stream_.next_out = out_.get();
      stream_.avail_out = kOutputBytes;
      const unsigned int before = stream_.avail_in;
      const int result = BZ2_bzDecompress(&stream_);
      taken_ += before - stream_.avail_in;
      const size_t produced = kOutputBytes - stream_.avail_out;
      if (produced > 0) sink.write({out_.get(), produced});
      if (result == BZ_STREAM_END) {
        in_stream_ = false;
        BZ2_bzDecompressEnd(&stream_);
        started_ = false;
        continue;
      }
      if (result == BZ_MEM_ERROR) throw std::bad_alloc();
      if (result != BZ_OK) throw DecodeError(InputCoding::kBzip2, taken_);
      if (stream_.avail_in == 0 && stream_.avail_out > 0) return;
    }
  }

  bz_stream stream_{};
  std::unique_ptr<char[]> out_;
  uint64_t taken_ = 0;
  bool started_ = false;
  bool in_stream_ = false;
};

}  // namespace

std::unique_ptr<Decoder> make_decompressor(InputCoding coding) {
  switch (coding) {
    case InputCoding::kGzip:
      return std::make_unique<GzipDecompressor>();
    case InputCoding::kZstd:
      return std::make_unique<ZstdDecompressor>();
    case InputCoding::kXz:
      return std::make_unique<XzDecompressor>();
    case InputCoding::kBzip2:
      return std::make_unique<Bzip2Decompressor>();
    default:
      return nullptr;
  }
}

#else

std::unique_ptr<Decoder> make_decompressor(InputCoding) { return nullptr; }

#endif

}  // namespace morvane
