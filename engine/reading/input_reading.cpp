#include "engine/reading/input_reading.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/parallel.h"
#include "engine/common/progress.h"
#include "engine/reading/csv_issues.h"
#include "engine/reading/input_version.h"
#include "engine/records/csv.h"
#include "engine/records/key_spec.h"
#include "engine/records/record_reader.h"
#include "engine/run/run_state.h"
#include "engine/sort/key_store.h"

namespace morvane {
namespace {

// How the records of one input file become keys, read from the options once.
struct RecordKeys {
  const Separator* fs = nullptr;
  bool line_no_key = false;  // the key is the record number
  KeySpec fieldsdefault;
  bool not_conuni = true;
  bool csv = false;
  // A key that is one field, with no condition and no CSV, needs only the fields up to it.
  bool leading_fields_only = false;
};

RecordKeys record_keys_of(RunState& state, int file) {
  const InputFileState& input = state.input(file);
  const std::string n = std::to_string(file);
  RecordKeys how;
  how.fs = &input.FS;
  how.line_no_key = state.not_key_line_no == 0;
  const std::string& key_text = state.option("--key" + n);
  if (!how.line_no_key) {
    how.fieldsdefault = keystringparse(key_text, state.option_is("--tabcon", "1"), "--key" + n);
  }
  how.not_conuni = !(state.option_is("--conuni", "1") || key_text_has_split(key_text));
  how.csv = input.csv;
  const std::string condition_key = "--condition" + n;
  how.leading_fields_only = !how.csv && !how.line_no_key && how.fieldsdefault.plain &&
                            state.option_is(condition_key, "0");
  return how;
}

// What the reading of a stretch of records found.
struct Stretch {
  uint64_t records = 0;  // records read, header records included
  uint64_t end = 0;      // offset behind the last record read (the start when there was none)
  bool multiline = false;
  bool open_at_end = false;  // a quoted CSV field took every line up to the end of the file
};

// The working room of one reader of records.
struct RecordWork {
  KeyBuilder builder;
  Record record;
  std::string csvline;
};

// Reads the records from `start` (where a record starts; the reader stands there) that start
// before `limit`: the first `header_records` are skipped, every other one gives its keys to
// argv_process with its number within the stretch. `on_record` gets the offset behind each
// record read and the records read so far. A plain key field with no condition and no debug
// files is cut straight from the record, normalised and handed to take(key, number, offset)
// (what argv_process would hand on).
template <typename OnRecord, typename TakeKey>
void read_stretch(RunState& state, RecordReader& reader, const RecordKeys& how, KeyProcess& process,
                  RecordWork& work, uint64_t start, uint64_t limit, uint64_t header_records,
                  Stretch* stretch, OnRecord&& on_record, TakeKey&& take) {
  const Separator& fs = *how.fs;
  const bool direct = how.leading_fields_only && fs.kind != Separator::Kind::kPattern &&
                      process.condition.always_true() && !process.debug;
  const size_t key_field = how.fieldsdefault.plain_field;
  char number_text[24];
  uint64_t fnr = 0;
  uint64_t lastftell = start;
  std::string_view text;
  while (lastftell < limit && reader.next(&text)) {
    if (process.readcontinue == kStop) break;
    ++fnr;
    if (fnr == 1 && start == 0 && remove_utf8bom(text)) lastftell = 3;
    if (fnr > header_records && direct) {
      take(normalise_key(process, leading_field(text, fs, key_field), &process.buffer), fnr,
           lastftell);
    } else if (fnr > header_records) {
      if (how.leading_fields_only) {
        work.record.assign_leading(text, fs, how.fieldsdefault.plain_field);
      } else {
        work.record.assign(text, fs);
      }
      CurrentRecord current{&work.record, text, fnr, lastftell};
      if (how.csv) {
        bool open_at_end = false;
        if (csvsplitline(reader, work.record, fs, &work.csvline, &open_at_end)) {
          stretch->multiline = true;
        }
        if (open_at_end) stretch->open_at_end = true;
        current.text = work.csvline;
      }
      if (how.line_no_key) {
        char* end = std::to_chars(number_text, number_text + sizeof number_text, fnr).ptr;
        argv_process(state, process, std::string_view(number_text, end - number_text), current);
      } else {
        for (std::string_view key : work.builder.keyfieldparse(how.fieldsdefault, work.record, fs,
                                                               process.utf8, how.not_conuni)) {
          argv_process(state, process, key, current);
        }
      }
    }
    lastftell = reader.position();
    on_record(lastftell, fnr);
  }
  stretch->records = fnr;
  stretch->end = lastftell;
}

// Opens the input for reading records; throws when it cannot be opened or is not the version
// examined before.
void open_input(const InputFileState& input, RecordReader& reader) {
  if (!reader.open(input.path())) {
    throw HostFailure("cannot open " + input.name + " for reading: " + host::last_error_text());
  }
  check_same_input(input, reader.version());
}

[[noreturn]] void throw_shorter_while_read(const InputFileState& input) {
  throw HostFailure("cannot read " + input.name + ": the file became shorter while it was read");
}
[[noreturn]] void throw_changed_while_read(const InputFileState& input) {
  throw HostFailure("cannot read " + input.name + ": the file changed while it was read");
}

// Record starts are noted about this far apart within a block.
constexpr uint64_t kCheckpointBytes = uint64_t{1} << 18;

// The size of the blocks a file is cut into to be read side by side when MORVANE_BLOCK_BYTES
// sets it (tests); 0 when it does not.
uint64_t fixed_block_bytes() {
  if (const char* text = std::getenv("MORVANE_BLOCK_BYTES")) {
    std::string_view digits = leading_digits(text);
    uint64_t value = saturated_digits_value(digits);
    if (!digits.empty() && value > 0) return value;
  }
  return 0;
}

// Blocks are at least this large (unless set for tests), and at most kLargestBlock.
constexpr uint64_t kSmallestBlock = uint64_t{64} << 10;
constexpr uint64_t kLargestBlock = uint64_t{8} << 20;

// One block of the file read on its own: the records that start in [nominal_start, limit).
// Its first record is taken to start at the first line start from nominal_start on; with CSV
// that is checked once the block before is read (a quoted field may have run over), and the
// block is read again from the right place where it was not.
struct Block {
  uint64_t nominal_start = 0;
  uint64_t limit = 0;
  uint64_t start = 0;  // where its reading began
  Stretch stretch;
  KeyIndex index;  // record numbers from 1 within the block
  std::vector<RepeatedKey> repeated;  // keys the index left out as their records' repeats
  std::string repeated_bytes;
  // The reading stopped where the reader was told the file ends: its last record may be cut.
  bool cut_short = false;
  std::vector<InputFileState::BlockStart> checkpoints;  // records before: within the block
  uint64_t key_offset_bytes = 0;
  RecordReader reader;
  RecordWork work;
  KeyProcess process;

  // Enters a key of the block's records into its index.
  void add(std::string_view key, uint64_t record_number, uint64_t offset) {
    if (index.add(key, record_number, offset)) {
      key_offset_bytes += key.size() + decimal_digits(offset) + 4;
    } else {
      repeated.push_back({index.size(), record_number, offset, repeated_bytes.size(), key.size()});
      repeated_bytes.append(key);
    }
  }
};

// Reads the block's records from `start` into its index, its own numbering, as if the file
// ended at `read_end` (UINT64_MAX: where it ends).
void read_block(RunState& state, const RecordKeys& how, Block& block, uint64_t start,
                uint64_t header_records, uint64_t read_end) {
  block.index.clear();
  block.repeated.clear();
  block.repeated_bytes.clear();
  block.key_offset_bytes = 0;
  block.stretch = Stretch();
  block.start = start;
  block.process.readcontinue = kReadOn;
  block.process.last_skipped_record = 0;
  block.reader.read_up_to(read_end);
  block.reader.seek(start);
  // About every 256 KB, where the next record starts (later passes over the records start
  // their parts there).
  block.checkpoints.clear();
  uint64_t next_checkpoint = start + kCheckpointBytes;
  read_stretch(
      state, block.reader, how, block.process, block.work, start, block.limit, header_records,
      &block.stretch,
      [&](uint64_t offset, uint64_t records) {
        if (offset >= next_checkpoint && offset < block.limit) {
          block.checkpoints.push_back({offset, records});
          next_checkpoint = offset + kCheckpointBytes;
        }
      },
      [&block](std::string_view key, uint64_t record_number, uint64_t offset) {
        block.add(key, record_number, offset);
      });
  block.cut_short = read_end != UINT64_MAX && block.stretch.end >= read_end;
}

// Reads the file cut into blocks, several at a time on worker threads, and enters each block's
// keys in the order of the file, with record numbers counted on from the blocks before: the
// index ends as a reading record by record leaves it. False, with nothing read, where fewer
// than two readers of the file can be opened.
bool read_in_blocks(RunState& state, int file, const RecordKeys& how, uint64_t size,
                    unsigned threads, Stretch* whole) {
  InputFileState& input = state.input(file);
  input.blocks_read.clear();
  const uint64_t headernumber = input.headernumber > 0 ? input.headernumber : 0;
  const uint64_t fixed = fixed_block_bytes();
  std::vector<std::unique_ptr<Block>> blocks;
  const uint64_t most_blocks = (size + kSmallestBlock - 1) / kSmallestBlock;
  while (blocks.size() < std::min<uint64_t>(threads, fixed != 0 ? size : most_blocks)) {
    auto block = std::make_unique<Block>();
    // Where no more descriptors (or memory for them) can be had, fewer threads read.
    if (!block->reader.open(input.path())) break;
    // The file is being read: a change now is one while it is read.
    const host::FileVersion now = block->reader.version();
    if (!same_input_version(input.version, now)) {
      if (now.size < static_cast<int64_t>(size)) throw_shorter_while_read(input);
      throw_changed_while_read(input);
    }
    block->process = prepare_key_process(state, file);
    Block* b = block.get();
    b->process.sink = [b](std::string_view key, uint64_t record_number, uint64_t offset) {
      b->add(key, record_number, offset);
    };
    blocks.push_back(std::move(block));
  }
  if (blocks.size() < 2) return false;
  // The blocks of a batch hold indexes of their own beside the file's: together an eighth of
  // the budget at most. Their size follows from the index bytes the file's bytes made so far
  // (a guess of one index byte for every four file bytes until the first batch tells).
  const uint64_t index_share = std::max<uint64_t>(state.sort.maxbuffer / 8 / blocks.size(), 1);
  double file_bytes_per_index_byte = 0.25;
  std::vector<BlockKeys> keys(blocks.size());
  TerminalProgress& progress = terminal_progress();
  uint64_t record_base = 0;
  uint64_t expected_start = 0;  // where the next record starts
  uint64_t header_left = headernumber;
  uint64_t position = 0;  // where the next batch's first block starts
  while (position < size) {
    const uint64_t block_size =
        fixed != 0 ? fixed
                   : std::clamp<uint64_t>(static_cast<uint64_t>(index_share * file_bytes_per_index_byte),
                                          kSmallestBlock, kLargestBlock);
    const size_t in_batch = static_cast<size_t>(
        std::min<uint64_t>(blocks.size(), (size - position + block_size - 1) / block_size));
    for (size_t j = 0; j < in_batch; ++j) {
      Block& block = *blocks[j];
      block.nominal_start = position + j * block_size;
      block.limit = std::min(size, block.nominal_start + block_size);
    }
    position = blocks[in_batch - 1]->limit;
    parallel_for(
        in_batch,
        [&](size_t j) {
          Block& block = *blocks[j];
          uint64_t start = 0;
          if (block.nominal_start > 0) {
            // Behind the line end at or after the byte before the block.
            block.reader.read_up_to(UINT64_MAX);
            block.reader.seek(block.nominal_start - 1);
            block.reader.skip_record();
            start = block.reader.position();
          }
          // A record that runs on past the next block's end is left to the check below (a
          // block that began inside a quoted field would read on to the next quote).
          const uint64_t read_end =
              size - block.limit > block_size ? block.limit + block_size : UINT64_MAX;
          read_block(state, how, block, start, block.nominal_start == 0 ? headernumber : 0,
                     read_end);
        },
        threads);
    uint64_t file_bytes = 0, index_bytes = 0;
    for (size_t j = 0; j < in_batch; ++j) {
      Block& block = *blocks[j];
      if (block.start != expected_start || block.cut_short ||
          (block.nominal_start > 0 && header_left > 0)) {
        // The block began inside a record (a quoted CSV field ran over its start), among the
        // header records, or its last record ran far: read again from where its first record
        // really starts, to the end of that record.
        read_block(state, how, block, expected_start, header_left, UINT64_MAX);
      }
      header_left -= std::min(header_left, block.stretch.records);
      if (block.stretch.records != 0) {
        input.blocks_read.push_back({block.start, record_base});
        for (const InputFileState::BlockStart& at : block.checkpoints) {
          input.blocks_read.push_back({at.offset, record_base + at.records_before});
        }
      }
      keys[j] = BlockKeys{&block.index, record_base, block.key_offset_bytes, &block.repeated,
                          block.repeated_bytes};
      file_bytes += block.limit - block.nominal_start;
      index_bytes += block.index.memory_bytes();
      record_base += block.stretch.records;
      expected_start = block.stretch.end;
      whole->multiline |= block.stretch.multiline;
      whole->open_at_end |= block.stretch.open_at_end;
    }
    enter_blocks(state.sort, file, keys.data(), in_batch, threads);
    if (index_bytes != 0) {
      file_bytes_per_index_byte = static_cast<double>(file_bytes) / static_cast<double>(index_bytes);
    }
    progress.block_read(expected_start);
  }
  whole->records = record_base;
  whole->end = expected_start;
  return true;
}

}  // namespace

void read_input_file(RunState& state, int file) { read_input_file(state, file, KeySink()); }

void read_input_file(RunState& state, int file, const KeySink& sink) {
  InputFileState& input = state.input(file);
  const RecordKeys how = record_keys_of(state, file);
  KeyProcess process = prepare_key_process(state, file);
  process.sink = sink;

  RecordReader reader;
  open_input(input, reader);
  const host::FileVersion opened = reader.version();
  const int64_t size_at_open = opened.size;
  const uint64_t headernumber = input.headernumber > 0 ? input.headernumber : 0;

  // Blocks are read side by side where nothing depends on the records before them: no
  // record-number key or condition, no debug files, no chunk files kept for inspection.
  const unsigned threads = worker_threads();
  const uint64_t fixed = fixed_block_bytes();
  const bool in_blocks =
      threads > 1 && !sink && !how.line_no_key && !process.condition.uses_record_numbers() &&
      !process.debug && state.sort.hold_last_chunk && size_at_open > 0 &&
      static_cast<uint64_t>(size_at_open) > (fixed != 0 ? fixed : 2 * kSmallestBlock);
  Stretch read;
  if (!in_blocks ||
      !read_in_blocks(state, file, how, static_cast<uint64_t>(size_at_open), threads, &read)) {
    TerminalProgress& progress = terminal_progress();
    RecordWork work;
    read_stretch(
        state, reader, how, process, work, 0, std::numeric_limits<uint64_t>::max(), headernumber,
        &read, [&progress](uint64_t offset, uint64_t) { progress.bytes_read(offset); },
        [&](std::string_view key, uint64_t record_number, uint64_t offset) {
          take_key(state, process, key, record_number, offset);
        });
  }
  if (read.open_at_end) note_csv_issue(state, file);
  input.fnr = read.records;
  const uint64_t lastftell = read.end;
  const host::FileVersion at_end = reader.version();
  reader.close();
  // Reading to the end short of the size the file had when it was opened: it shrank meanwhile,
  // and the keys of the records that went are missing.
  if (process.readcontinue != kStop && size_at_open > 0 &&
      lastftell < static_cast<uint64_t>(size_at_open)) {
    throw_shorter_while_read(input);
  }
  // Written to while it was read: the keys are of no one version of the file.
  if (!same_input_version(input.version, at_end)) {
    if (at_end.size < size_at_open) throw_shorter_while_read(input);
    throw_changed_while_read(input);
  }
  input.bytes_read = lastftell;
  input.multilineargv = read.multiline;
  finish_input_file(state.sort, file);
}

}  // namespace morvane
