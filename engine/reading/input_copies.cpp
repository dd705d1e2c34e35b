#include "engine/reading/input_copies.h"

#include <cstring>
#include <memory>

#include "engine/common/block_buffer.h"
#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/output.h"
#include "engine/common/progress.h"
#include "engine/records/input_decoding.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

class CopySink final : public TextSink {
 public:
  explicit CopySink(OutputFile& copy) : copy_(copy) {}
  void write(std::string_view text) override { copy_.write_raw(text); }

 private:
  OutputFile& copy_;
};

std::string damage_text(const std::string& name, const DecodeError& error) {
  const std::string coding(coding_name(error.coding()));
  const std::string at = " in " + name + " at byte " + std::to_string(error.offset());
  if (is_compression(error.coding())) return "corrupt " + coding + " data" + at;
  return "invalid " + coding + at;
}

// Reads until `buffer` holds at least `wanted` bytes or the input has ended; returns the count.
size_t read_at_least(host::InputStream& stream, char* buffer, size_t size, size_t wanted) {
  size_t count = 0;
  while (count < wanted) {
    const size_t n = stream.read(buffer + count, size - count);
    if (n == 0) break;
    count += n;
  }
  return count;
}

}  // namespace

void prepare_input(RunState& state, int file) {
  InputFileState& input = state.input(file);
  input.read_from_copy = false;
  input.coding = InputCoding::kPlain;
  host::InputStream stream;
  if (input.standard_input) {
    stream.open_standard_input();
  } else if (!stream.open(input.name)) {
    return;
  }
  // Standard input is copied whatever it is: its reading goes on where the caller left it.
  const bool read_once = input.standard_input || stream.kind() == host::InputStream::Kind::kOnce;
  if (!read_once && stream.kind() != host::InputStream::Kind::kFile) return;

  // A file is asked for its first bytes only; what a pipe has ready is taken as it comes.
  char first[kCodingHeaderBytes];
  std::unique_ptr<char[]> buffer;
  size_t count = 0;
  if (read_once) {
    buffer.reset(new char[BlockBuffer::kBlockSize]);
    count = read_at_least(stream, buffer.get(), BlockBuffer::kBlockSize, kCodingHeaderBytes);
  } else {
    count = read_at_least(stream, first, sizeof first, sizeof first);
  }
  const InputCoding coding =
      recognise_coding(std::string_view(read_once ? buffer.get() : first, count));
  if (!read_once && coding == InputCoding::kPlain) return;
  if (!can_decode(coding)) {
    throw HostFailure(input.name + " is compressed (" + std::string(coding_name(coding)) +
                      "); this build reads no compressed input");
  }
  if (!read_once) {
    buffer.reset(new char[BlockBuffer::kBlockSize]);
    std::memcpy(buffer.get(), first, count);
  }

  TerminalProgress& progress = terminal_progress();
  const int64_t size = read_once ? -1 : host::file_size(input.name);
  progress.phase((is_compression(coding) ? "decompressing file " : "copying file ") +
                     std::to_string(file),
                 size > 0 ? static_cast<uint64_t>(size) : 0);
  // The name is this process's: an entry there is a leftover of an earlier process of the same
  // id, and the copy is created where no entry is.
  host::delete_file(input.copy);
  OutputFile copy(input.copy);
  try {
    copy.write_raw({});  // the copy of an empty input exists too
    CopySink sink(copy);
    InputDecoder decoder(coding);
    uint64_t taken = count;
    try {
      while (count > 0) {
        decoder.decode(std::string_view(buffer.get(), count), sink);
        progress.bytes_read(taken);
        count = stream.read(buffer.get(), BlockBuffer::kBlockSize);
        taken += count;
      }
      decoder.finish(sink);
    } catch (const DecodeError& error) {
      throw HostFailure(damage_text(input.name, error));
    }
    copy.close();
  } catch (...) {
    copy.discard();
    throw;
  }
  input.coding = coding;
  input.read_from_copy = true;
}

}  // namespace morvane
