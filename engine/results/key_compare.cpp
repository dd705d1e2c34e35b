#include "engine/results/key_compare.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/output.h"
#include "engine/common/parallel.h"
#include "engine/common/progress.h"
#include "engine/common/text_order.h"
#include "engine/results/debug_files.h"
#include "engine/results/key_streams.h"
#include "engine/results/writer_hooks.h"
#include "engine/run/run_state.h"
#include "engine/sort/key_store.h"
#include "engine/sort/merge.h"
#include "engine/sort/sort_key_line.h"

namespace morvane {
namespace {

// The key result files and their counters.
class KeyFiles {
 public:
  explicit KeyFiles(RunState& state)
      : state_(state),
        count_(state.do_count != 0),
        both_(state.outputs.get(state.names.key_both_in_file1_and_file2)),
        only1_(state.outputs.get(state.names.key_only_in_file1)),
        only2_(state.outputs.get(state.names.key_only_in_file2)),
        duplicates1_(state.outputs.get(state.names.key_file1_duplicates)),
        duplicates2_(state.outputs.get(state.names.key_file2_duplicates)) {
    if (state.debug != 0) {
      debug_ = std::make_unique<DistinctKeyDebugFiles>(state);
    }
  }

  // A key of `file` with `count` records, the first of them `first`.
  void key_of_file(int file, std::string_view key, uint64_t count, RecordRef first) {
    if (count >= 2) {
      (file == 1 ? duplicates1_ : duplicates2_).write_line(key);
      if (count_) {
        ++(file == 1 ? state_.counters.key_file1_duplicates_counter
                     : state_.counters.key_file2_duplicates_counter);
      }
    }
    if (debug_) debug_->key(file, key, first);
  }
  void in_both(std::string_view key) {
    both_.write_line(key);
    if (count_) ++state_.counters.key_both_in_file1_and_file2_counter;
  }
  void only_in(int file, std::string_view key) {
    (file == 1 ? only1_ : only2_).write_line(key);
    if (count_) {
      ++(file == 1 ? state_.counters.key_only_in_file1_counter
                   : state_.counters.key_only_in_file2_counter);
    }
  }

  void close() {
    for (OutputFile* f : {&both_, &only1_, &only2_, &duplicates1_, &duplicates2_}) f->close();
    if (debug_) debug_->close();
  }

 private:
  RunState& state_;
  bool count_;
  OutputFile& both_;
  OutputFile& only1_;
  OutputFile& only2_;
  OutputFile& duplicates1_;
  OutputFile& duplicates2_;
  std::unique_ptr<DistinctKeyDebugFiles> debug_;
};

// The lines of the key files for a part of the keys, made aside (the part is walked beside the
// others) and written in the order of the parts.
class KeyLines {
 public:
  void key_of_file(int file, std::string_view key, uint64_t count, RecordRef) {
    if (count >= 2) {
      append_line(&lines_[file == 1 ? kDuplicates1 : kDuplicates2], key);
      ++counts_[file == 1 ? kDuplicates1 : kDuplicates2];
    }
  }
  void in_both(std::string_view key) {
    append_line(&lines_[kBoth], key);
    ++counts_[kBoth];
  }
  void only_in(int file, std::string_view key) {
    append_line(&lines_[file == 1 ? kOnly1 : kOnly2], key);
    ++counts_[file == 1 ? kOnly1 : kOnly2];
  }
  void clear() {
    for (std::string& lines : lines_) lines.clear();
    std::fill(std::begin(counts_), std::end(counts_), 0);
  }

  enum File { kBoth, kOnly1, kOnly2, kDuplicates1, kDuplicates2, kFiles };
  std::string lines_[kFiles];
  uint64_t counts_[kFiles] = {};
};

// A copy of the key of a run of equal keys, in a buffer kept from run to run (a plain copy of
// its bytes: most keys are short).
class RunKey {
 public:
  void set(std::string_view key) {
    if (key.size() > capacity_) {
      capacity_ = std::max(key.size(), 2 * capacity_);
      bytes_.reset(new char[capacity_]);
    }
    if (!key.empty()) std::memcpy(bytes_.get(), key.data(), key.size());
    size_ = key.size();
  }
  // An empty key before any was held views "" (a valid pointer, as every key has).
  operator std::string_view() const {
    return bytes_ ? std::string_view(bytes_.get(), size_) : std::string_view("");
  }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

template <typename Stream1, typename Stream2, typename Files = KeyFiles>
class ComparisonWalk {
 public:
  ComparisonWalk(Stream1& stream1, Stream2& stream2, Files& files, ComparisonHooks& hooks)
      : stream1_(stream1), stream2_(stream2), files_(files), hooks_(hooks) {}

  void run() {
    bool pairs = hooks_.wants_pairs();
    while (stream1_.has() || stream2_.has()) {
      int c = !stream1_.has()   ? 1
              : !stream2_.has() ? -1
                                : byte_order_compare(stream1_.key(), stream2_.key());
      if (c < 0) {
        only_in(1, stream1_);
      } else if (c > 0) {
        only_in(2, stream2_);
      } else {
        in_both(pairs);
      }
    }
  }

 private:
  template <typename Stream>
  void only_in(int file, Stream& stream) {
    key_.set(stream.key());
    RecordRef first = stream.record();
    uint64_t count = 0;
    do {
      hooks_.record_only_in(file, key_, stream.record());
      ++count;
      stream.advance();
    } while (stream.continues(key_));
    files_.key_of_file(file, key_, count, first);
    files_.only_in(file, key_);
    hooks_.key_done(key_, file == 1 ? KeyClass::kOnlyInFile1 : KeyClass::kOnlyInFile2);
  }

  void in_both(bool pairs) {
    key_.set(stream1_.key());
    typename Stream2::Mark run2 = stream2_.mark();
    RecordRef first2 = stream2_.record();
    uint64_t count2 = 0;
    do {
      hooks_.record_in_both(2, key_, stream2_.record());
      ++count2;
      stream2_.advance();
    } while (stream2_.continues(key_));

    RecordRef first1 = stream1_.record();
    uint64_t count1 = 0;
    do {
      RecordRef record1 = stream1_.record();
      hooks_.record_in_both(1, key_, record1);
      ++count1;
      if (pairs) {
        // Back to the start of file 2's run: this record meets each of its records.
        stream2_.reset(run2);
        do {
          hooks_.pair(key_, record1, stream2_.record());
          stream2_.advance();
        } while (stream2_.continues(key_));
      }
      stream1_.advance();
    } while (stream1_.continues(key_));

    files_.key_of_file(1, key_, count1, first1);
    files_.key_of_file(2, key_, count2, first2);
    files_.in_both(key_);
    hooks_.key_done(key_, KeyClass::kInBoth);
  }

  Stream1& stream1_;
  Stream2& stream2_;
  Files& files_;
  ComparisonHooks& hooks_;
  RunKey key_;  // the key of the current run, kept while the streams move on
};

template <typename Stream1, typename Stream2>
// The walk after hooks.begin().
void run_walk(RunState& state, Stream1& stream1, Stream2& stream2, ComparisonHooks& hooks) {
  KeyFiles files(state);
  ComparisonWalk<Stream1, Stream2>(stream1, stream2, files, hooks).run();
  hooks.end();
  files.close();
}

// What a walk in parts reads of one file: a sorted index in memory, cut at entries.
class IndexParts {
 public:
  using Cut = size_t;
  using Stream = MemoryKeyStream;
  explicit IndexParts(const KeyIndex& keys) : keys_(keys) {}
  bool prepare(size_t) { return true; }

  size_t entries() const { return keys_.size(); }
  // Keys at `parts` - 1 even distances, appended to `keys`.
  void sample(size_t parts, std::vector<std::string>* keys) const {
    if (keys_.empty()) return;
    for (size_t p = 1; p < parts; ++p) keys->emplace_back(keys_.key(keys_.size() * p / parts));
  }
  Cut begin() const { return 0; }
  Cut end() const { return keys_.size(); }
  Cut not_below(std::string_view key) const { return keys_.first_not_below(key); }
  static Cut later(const Cut& a, const Cut& b) { return std::max(a, b); }
  // A stream over the entries [from, to), made anew (it lives on the walking thread's stack,
  // where the compiler keeps its position in a register).
  Stream stream(size_t, const Cut& from, const Cut& to) const {
    return MemoryKeyStream(keys_, from, to);
  }

 private:
  const KeyIndex& keys_;
};

// What a walk in parts reads of one file on the merge path: the inputs of its last merge (its
// chunk files and the index held in memory), cut at a position in each.
class MergedParts {
 public:
  using Cut = std::vector<uint64_t>;
  using Stream = MergingKeyStream;
  MergedParts(MergeInputs& inputs, uint64_t entries) : inputs_(inputs), entries_(entries) {}
  // The streams of the slots, each with readers of its own; false when they cannot all be had
  // (too few descriptors).
  bool prepare(size_t slots) {
    try {
      while (streams_.size() < slots)
        streams_.push_back(std::make_unique<MergingKeyStream>(inputs_));
    } catch (const HostFailure&) {
      return false;
    }
    return true;
  }

  size_t entries() const { return static_cast<size_t>(entries_); }
  void sample(size_t parts, std::vector<std::string>* keys) { inputs_.sample(parts, keys); }
  Cut begin() const { return Cut(inputs_.size(), 0); }
  Cut end() const { return inputs_.ends(); }
  Cut not_below(std::string_view key) { return inputs_.not_below(key); }
  static Cut later(const Cut& a, const Cut& b) {
    Cut cut(a.size());
    for (size_t i = 0; i < a.size(); ++i) cut[i] = std::max(a[i], b[i]);
    return cut;
  }
  Stream& stream(size_t slot, const Cut& from, const Cut& to) {
    streams_[slot]->restrict(from, to);
    return *streams_[slot];
  }

 private:
  MergeInputs& inputs_;
  uint64_t entries_;  // about as many as the records read
  std::vector<std::unique_ptr<MergingKeyStream>> streams_;
};

// The slots of a walk in parts: the parts being walked and those waiting to be written.
size_t walk_slots() { return 2 * size_t{worker_threads()}; }

// Whether a walk may go in parts: on several threads, without debug files, over enough keys.
bool may_walk_in_parts(const RunState& state, uint64_t entries) {
  constexpr uint64_t kSideBySideFrom = uint64_t{1} << 18;
  return worker_threads() >= 2 && state.debug == 0 && entries >= kSideBySideFrom;
}

// Walks the two sorted sources in parts side by side where the hooks can be split (after
// hooks.begin()): the keys are cut at the same keys in both (a run of equal keys never
// straddles a cut), each part's key-file lines are made aside and its hooks are a part of
// them, and the parts are written and handed back in key order, a few at a time, so that the
// files are those of one walk. False when the walk should go as one.
template <typename Parts1, typename Parts2>
bool walk_in_parts(RunState& state, Parts1& keys1, Parts2& keys2, size_t slots,
                   ComparisonHooks& hooks) {
  const unsigned threads = worker_threads();
  if (!keys1.prepare(slots) || !keys2.prepare(slots)) return false;
  // A hook part for every part of the keys, if the hooks can be split (begin() was called).
  // Parts of at most about kKeysPerPart entries, so that what a part makes aside stays small.
  constexpr size_t kKeysPerPart = size_t{1} << 16;
  const size_t parts =
      std::max<size_t>(size_t{threads} * 8, (keys1.entries() + keys2.entries()) / kKeysPerPart);
  std::vector<std::unique_ptr<ComparisonHooks>> hook_parts(parts);
  for (auto& part : hook_parts) {
    if (!(part = hooks.part())) return false;
  }
  // Cuts at keys taken from both at even distances, every other one of them in key order, so
  // that no part holds much more than its share of either.
  std::vector<std::string> candidates;
  keys1.sample(parts, &candidates);
  keys2.sample(parts, &candidates);
  if (candidates.empty()) candidates.emplace_back();
  std::sort(candidates.begin(), candidates.end(), [](const std::string& a, const std::string& b) {
    return byte_order_compare(a, b) < 0;
  });
  std::vector<typename Parts1::Cut> cut1(parts + 1);
  std::vector<typename Parts2::Cut> cut2(parts + 1);
  cut1[0] = keys1.begin();
  cut2[0] = keys2.begin();
  cut1[parts] = keys1.end();
  cut2[parts] = keys2.end();
  const size_t step = candidates.size() / parts + 1;
  for (size_t p = 1; p < parts; ++p) {
    const size_t c = std::min(candidates.size() - 1, p * step - 1);
    const std::string& key = candidates[c];
    cut1[p] = Parts1::later(cut1[p - 1], keys1.not_below(key));
    cut2[p] = Parts2::later(cut2[p - 1], keys2.not_below(key));
  }
  KeyFiles files(state);
  OutputFile* outputs[KeyLines::kFiles] = {
      &state.outputs.get(state.names.key_both_in_file1_and_file2),
      &state.outputs.get(state.names.key_only_in_file1),
      &state.outputs.get(state.names.key_only_in_file2),
      &state.outputs.get(state.names.key_file1_duplicates),
      &state.outputs.get(state.names.key_file2_duplicates)};
  uint64_t* counters[KeyLines::kFiles] = {
      &state.counters.key_both_in_file1_and_file2_counter,
      &state.counters.key_only_in_file1_counter, &state.counters.key_only_in_file2_counter,
      &state.counters.key_file1_duplicates_counter, &state.counters.key_file2_duplicates_counter};
  // A round of parts is written while the next is walked.
  std::vector<KeyLines> lines(slots);
  pieces_in_order(
      parts, lines.size(),
      [&](size_t p, size_t slot) {
        lines[slot].clear();
        // A stream by value (in memory) or the slot's own (merged), as the source gives it.
        decltype(auto) stream1 = keys1.stream(slot, cut1[p], cut1[p + 1]);
        decltype(auto) stream2 = keys2.stream(slot, cut2[p], cut2[p + 1]);
        ComparisonWalk<typename Parts1::Stream, typename Parts2::Stream, KeyLines>(
            stream1, stream2, lines[slot], *hook_parts[p])
            .run();
      },
      [&](size_t p, size_t slot) {
        hooks.take_part(*hook_parts[p]);
        hook_parts[p].reset();
        for (int f = 0; f < KeyLines::kFiles; ++f) {
          if (!lines[slot].lines_[f].empty()) outputs[f]->write_raw(lines[slot].lines_[f]);
          if (state.do_count != 0) *counters[f] += lines[slot].counts_[f];
        }
      },
      threads);
  hooks.end();
  files.close();
  return true;
}

// The walk in parts over two sorted indexes in memory.
bool walk_side_by_side(RunState& state, const KeyIndex& keys1, const KeyIndex& keys2,
                       ComparisonHooks& hooks) {
  if (!may_walk_in_parts(state, keys1.size() + keys2.size())) return false;
  IndexParts parts1(keys1), parts2(keys2);
  return walk_in_parts(state, parts1, parts2, walk_slots(), hooks);
}

}  // namespace

void keysevaluate(RunState& state, ComparisonHooks& hooks) {
  KeyIndex& keys1 = state.sort.KEY1_KEYS;
  KeyIndex& keys2 = state.sort.KEY2_KEYS;
  keys1.sort();
  keys2.sort();
  KeyIndex::release_sort_room();
  hooks.begin(ComparisonPath::kInMemory);
  if (!walk_side_by_side(state, keys1, keys2, hooks)) {
    MemoryKeyStream stream1(keys1), stream2(keys2);
    run_walk(state, stream1, stream2, hooks);
  }
  keys1.release();
  keys2.release();
}

void keysmerge(RunState& state, const std::string& SortedFile1, const std::string& SortedFile2,
               ComparisonHooks& hooks) {
  state.outputs.close(SortedFile1);
  state.outputs.close(SortedFile2);
  MergedFileKeyStream stream1(SortedFile1, state.sort.filecounter[1] == 0);
  MergedFileKeyStream stream2(SortedFile2, state.sort.filecounter[2] == 0);
  hooks.begin(ComparisonPath::kMerge);
  run_walk(state, stream1, stream2, hooks);
}

void compare_keys(RunState& state) {
  WriterHooks no_writers;
  compare_keys(state, no_writers);
}

namespace {

// The rest of a file's index held in memory at the end of the file stands for the chunk behind
// the last one written. When the last merge of the file's series would take that chunk, it is
// taken from memory and `held_number` becomes its number; otherwise (and when every merge level
// is kept on disk) it is written as that chunk now. Returns true when it stays held.
bool place_held_chunk(RunState& state, int file, bool keep_chunks, int* held_number) {
  KeyIndex& held = state.sort.keys(file);
  if (held.empty()) return false;
  int& filecounter = state.sort.filecounter[file];
  int number = filecounter + 1;
  std::vector<MergeStep> steps = plan_merge(number);
  bool in_last_step = steps.empty();
  if (!steps.empty()) {
    for (int input : steps.back().inputs) in_last_step = in_last_step || input == number;
  }
  if (keep_chunks || !in_last_step) {
    sort_to_tempfile(held, filecounter, state.sort.mergefname[file]);
    held.release();
    return false;
  }
  held.sort();
  // Counted as if written, so that the merges number their outputs behind it.
  filecounter = number;
  *held_number = number;
  return true;
}

// The slot of the held chunk `number` among the last merge's files, taken out of the list.
size_t held_slot(std::vector<std::string>& files, const std::string& name) {
  size_t slot = 0;
  while (slot < files.size() && files[slot] != name) ++slot;
  if (slot < files.size()) files.erase(files.begin() + static_cast<std::ptrdiff_t>(slot));
  return slot;
}

}  // namespace

void compare_keys(RunState& state, ComparisonHooks& hooks) {
  SortState& sort = state.sort;
  if (!sort.do_merge) {
    keysevaluate(state, hooks);
    return;
  }
  sort.argv1width = decimal_digits(state.input1.fnr);
  sort.argv2width = decimal_digits(state.input2.fnr);
  sort.argv1fmt = "%0" + std::to_string(sort.argv1width) + "s";
  sort.argv2fmt = "%0" + std::to_string(sort.argv2width) + "s";
  MergeSettings settings;
  settings.keep_chunks = state.debug == 2;
  int held_number[3] = {};
  bool held[3] = {false, place_held_chunk(state, 1, settings.keep_chunks, &held_number[1]),
                  place_held_chunk(state, 2, settings.keep_chunks, &held_number[2])};
  KeyIndex::release_sort_room();
  // The merge steps made before the walk reads: all of each series when every level is kept,
  // else all but the last, which the walk makes as it reads.
  int planned_steps = 0;
  for (int file = 1; file <= 2; ++file) {
    const int steps = static_cast<int>(plan_merge(state.sort.filecounter[file]).size());
    planned_steps += settings.keep_chunks || steps == 0 ? steps : steps - 1;
  }
  terminal_progress().merges_planned(planned_steps);
  if (settings.keep_chunks) {
    // Every merge level stays on disk for inspection, the merged files too.
    execute_merge(state.sort.filecounter[1], sort.mergefname[1], state.names.debug_file1_merged,
                  settings);
    execute_merge(state.sort.filecounter[2], sort.mergefname[2], state.names.debug_file2_merged,
                  settings);
    state.out().write_line("Executing keysmerge...");
    keysmerge(state, state.names.debug_file1_merged, state.names.debug_file2_merged, hooks);
    return;
  }
  // Otherwise the last merge of each series is made while the comparison reads it.
  std::vector<std::string> last1 =
      merge_but_last_step(state.sort.filecounter[1], sort.mergefname[1], settings);
  std::vector<std::string> last2 =
      merge_but_last_step(state.sort.filecounter[2], sort.mergefname[2], settings);
  size_t slot1 =
      held[1] ? held_slot(last1, chunk_file_name(sort.mergefname[1], held_number[1])) : 0;
  size_t slot2 =
      held[2] ? held_slot(last2, chunk_file_name(sort.mergefname[2], held_number[2])) : 0;
  // Without chunk files the merged streams are the held indexes themselves (an index holds
  // no entry twice).
  hooks.begin(ComparisonPath::kMerge);
  bool walked = last1.empty() && last2.empty() &&
                walk_side_by_side(state, sort.KEY1_KEYS, sort.KEY2_KEYS, hooks);
  if (!walked && may_walk_in_parts(state, state.input1.fnr + state.input2.fnr)) {
    // The last merges read in parts side by side; each slot reads every input through a reader
    // of its own, so there are a few slots at most.
    constexpr size_t kMostMergedSlots = 8;
    MergeInputs inputs1, inputs2;
    if (inputs1.open(last1, held[1] ? &sort.KEY1_KEYS : nullptr, slot1) &&
        inputs2.open(last2, held[2] ? &sort.KEY2_KEYS : nullptr, slot2)) {
      MergedParts parts1(inputs1, state.input1.fnr);
      MergedParts parts2(inputs2, state.input2.fnr);
      walked =
          walk_in_parts(state, parts1, parts2, std::min(walk_slots(), kMostMergedSlots), hooks);
    }
  }
  if (!walked) {
    MergingKeyStream stream1(last1, held[1] ? &sort.KEY1_KEYS : nullptr, slot1);
    MergingKeyStream stream2(last2, held[2] ? &sort.KEY2_KEYS : nullptr, slot2);
    run_walk(state, stream1, stream2, hooks);
  }
  sort.KEY1_KEYS.release();
  sort.KEY2_KEYS.release();
  for (const std::vector<std::string>* files : {&last1, &last2}) {
    for (const std::string& file : *files) host::delete_file(file);
  }
}

}  // namespace morvane
