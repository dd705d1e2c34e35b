#include "engine/reading/input_copies.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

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

// Reads until `buffer` holds at least `wanted` bytes or the input has ended (`*ended`); returns
// the count.
size_t read_at_least(host::InputStream& stream, char* buffer, size_t size, size_t wanted,
                     bool* ended) {
  size_t count = 0;
  while (count < wanted) {
    const size_t n = stream.read(buffer + count, size - count);
    if (n == 0) {
      *ended = true;
      break;
    }
    count += n;
  }
  return count;
}

// An input opened and told apart by its first bytes.
struct OpenedInput {
  host::InputStream stream;
  std::unique_ptr<char[]> buffer;  // BlockBuffer::kBlockSize bytes, the first `count` read
  size_t count = 0;
  bool ended = false;  // the end was read (a terminal is not asked again)
  InputCoding coding = InputCoding::kPlain;
  bool read_once = false;  // a pipe and the like: what is read is gone
  bool needs_copy = false;
};

void open_input(InputFileState& input, OpenedInput& opened) {
  input.read_from_copy = false;
  input.coding = InputCoding::kPlain;
  if (input.standard_input) {
    opened.stream.open_standard_input();
  } else if (!opened.stream.open(input.name)) {
    return;
  }
  // Standard input is copied whatever it is: its reading goes on where the caller left it.
  const auto kind = opened.stream.kind();
  opened.read_once = input.standard_input || kind == host::InputStream::Kind::kOnce;
  if (!opened.read_once && kind != host::InputStream::Kind::kFile) return;
  // A file is asked for its first bytes only; what a pipe has ready is taken as it comes.
  char first[kCodingHeaderBytes];
  if (opened.read_once) {
    opened.buffer.reset(new char[BlockBuffer::kBlockSize]);
    opened.count = read_at_least(opened.stream, opened.buffer.get(), BlockBuffer::kBlockSize,
                                 kCodingHeaderBytes, &opened.ended);
  } else {
    opened.count = read_at_least(opened.stream, first, sizeof first, sizeof first, &opened.ended);
  }
  const char* bytes = opened.read_once ? opened.buffer.get() : first;
  opened.coding = recognise_coding(std::string_view(bytes, opened.count));
  opened.needs_copy = opened.read_once || opened.coding != InputCoding::kPlain;
  if (!opened.needs_copy) return;
  if (!can_decode(opened.coding)) {
    throw HostFailure(input.name + " is compressed (" + std::string(coding_name(opened.coding)) +
                      "); this build reads no compressed input");
  }
  if (!opened.read_once) {
    opened.buffer.reset(new char[BlockBuffer::kBlockSize]);
    std::memcpy(opened.buffer.get(), first, opened.count);
  }
}

// Copies the opened input into its copy, decoded. With `stop` set by another thread the copy
// ends early (the run has failed already); `progress` reports on the run's progress line.
void copy_input(InputFileState& input, int file, OpenedInput& opened, bool progress_line,
                const std::atomic<bool>& stop) {
  TerminalProgress& progress = terminal_progress();
  // No line in the middle of what someone types.
  progress_line = progress_line && !opened.stream.interactive();
  if (progress_line) {
    const int64_t size = opened.read_once ? -1 : host::file_size(input.name);
    progress.phase((is_compression(opened.coding) ? "decompressing file " : "copying file ") +
                       std::to_string(file),
                   size > 0 ? static_cast<uint64_t>(size) : 0);
  }
  // The name is this process's: an entry there is a leftover of an earlier process of the same
  // id, and the copy is created where no entry is.
  host::delete_file(input.copy);
  OutputFile copy(input.copy);
  try {
    copy.write_raw({});  // the copy of an empty input exists too
    CopySink sink(copy);
    InputDecoder decoder(opened.coding);
    uint64_t taken = opened.count;
    size_t count = opened.count;
    try {
      while (count > 0) {
        decoder.decode(std::string_view(opened.buffer.get(), count), sink);
        if (progress_line) progress.bytes_read(taken);
        if (stop || opened.ended) break;
        count = opened.stream.read(opened.buffer.get(), BlockBuffer::kBlockSize);
        taken += count;
      }
      if (!stop) decoder.finish(sink);
    } catch (const DecodeError& error) {
      throw HostFailure(damage_text(input.name, error));
    }
    copy.close();
  } catch (...) {
    copy.discard();
    throw;
  }
  input.coding = opened.coding;
  input.read_from_copy = true;
}

}  // namespace

void prepare_input(RunState& state, int file) {
  InputFileState& input = state.input(file);
  OpenedInput opened;
  open_input(input, opened);
  const std::atomic<bool> never(false);
  if (opened.needs_copy) copy_input(input, file, opened, true, never);
}

void prepare_inputs(RunState& state) {
  OpenedInput opened[2];
  const std::atomic<bool> never(false);
  open_input(state.input1, opened[0]);
  // A pipe of file 1 is read to its end before file 2 is opened: the writer of a named pipe 2
  // may wait for pipe 1 to be read.
  if (opened[0].read_once) {
    copy_input(state.input1, 1, opened[0], true, never);
    prepare_input(state, 2);
    return;
  }
  open_input(state.input2, opened[1]);
  // Two files to decode are decoded at once, file 2 on a second thread. A pipe of file 2 is read
  // after file 1 is done: it may wait for ever on its writer, and a failure of file 1 must end
  // the run without waiting for it.
  if (!opened[0].needs_copy || !opened[1].needs_copy || opened[1].read_once) {
    for (int file = 1; file <= 2; ++file) {
      if (opened[file - 1].needs_copy) {
        copy_input(state.input(file), file, opened[file - 1], true, never);
      }
    }
    return;
  }
  std::atomic<bool> stop(false);
  std::exception_ptr failure2;
  {
    std::jthread second([&] {
      host::leave_interrupts_to_main_thread();
      try {
        copy_input(state.input2, 2, opened[1], false, stop);
      } catch (...) {
        // File 1 goes on: its own failure, should it have one, is the one reported.
        failure2 = std::current_exception();
      }
    });
    try {
      copy_input(state.input1, 1, opened[0], true, stop);
    } catch (...) {
      stop = true;
      second.join();
      throw;
    }
  }
  if (failure2) std::rethrow_exception(failure2);
}

}  // namespace morvane
