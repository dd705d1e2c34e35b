// The two sorted key streams the comparison walk reads: the sorted entries of an in-memory key
// index, and a merged file of sort-key lines. Both yield (key, record) in byte order of keys and
// record order within a key, and can go back to a marked entry (the start of a run of equal
// keys). An entry equal to the one before (same key, same record) is passed over, so a record
// whose repeated key was split across two chunks still counts once.
//
// Interface shared by both (the walk is a template over it):
//   bool has() const;  std::string_view key() const;  RecordRef record() const;
//   void advance();    Mark mark() const;              void reset(Mark);
//   bool continues(std::string_view run_key) const;  // has() and key() == run_key, right
//                                                     // after advance() from that run
// key() stays valid until the next advance() or reset().
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/results/comparison_hooks.h"
#include "engine/sort/key_index.h"
#include "engine/sort/sort_key_line.h"

namespace morvane {

class MemoryKeyStream {
 public:
  using Mark = size_t;
  // `index` must be sorted and outlive the stream.
  explicit MemoryKeyStream(const KeyIndex& index) : index_(index), end_(index.size()) {}
  // The entries [begin, end) of `index` alone.
  MemoryKeyStream(const KeyIndex& index, size_t begin, size_t end)
      : index_(index), position_(begin), end_(end) {}

  bool has() const { return position_ < end_; }
  std::string_view key() const { return index_.key(position_); }
  RecordRef record() const {
    return RecordRef{index_.record_number(position_), index_.offset(position_)};
  }
  void advance() {
    ++position_;
    // Another thread's random reads may keep the memory busy: the entries ahead are asked for.
    index_.prefetch(position_ + kAhead);
  }
  // The entry before is of the run: comparing with it needs no key bytes outside the entries.
  bool continues(std::string_view) const {
    return has() && index_.same_key(position_, position_ - 1);
  }
  Mark mark() const { return position_; }
  void reset(Mark mark) { position_ = mark; }

 private:
  static constexpr size_t kAhead = 16;
  const KeyIndex& index_;
  size_t position_ = 0;
  size_t end_;
};

class MergedFileKeyStream {
 public:
  using Mark = uint64_t;
  // Opens `path`; a file that does not exist is an empty stream (no chunk was written for
  // that input) when `may_be_missing`, else a HostFailure.
  MergedFileKeyStream(const std::string& path, bool may_be_missing);

  bool has() const { return has_; }
  std::string_view key() const { return line_.key; }
  RecordRef record() const { return RecordRef{line_.record_number, line_.offset}; }
  void advance();
  bool continues(std::string_view run_key) const { return has_ && line_.key == run_key; }
  Mark mark() const { return reader_.line_start(); }
  void reset(Mark mark);

 private:
  SortKeyLineReader reader_;
  SortKeyLine line_;
  bool has_ = false;
  std::string previous_key_;
};

// The inputs of a merged order (see MergingKeyStream), opened so that the order can be cut at
// keys and read in parts by several streams at once. A position in an input is the start
// offset of a line of a chunk file, or an entry of the index held in memory.
class MergeInputs {
 public:
  // False when a file cannot be opened. `held` as for MergingKeyStream.
  bool open(const std::vector<std::string>& files, const KeyIndex* held, size_t held_slot);
  size_t size() const { return inputs_.size(); }
  // From every input, the keys at `count` - 1 even distances within it, appended to `keys`.
  void sample(size_t count, std::vector<std::string>* keys);
  // For every input, the position of its first line or entry whose key is not below `key`.
  std::vector<uint64_t> not_below(std::string_view key);
  // For every input, the position behind its last line or entry.
  std::vector<uint64_t> ends() const;

 private:
  friend class MergingKeyStream;
  struct Input {
    std::string path;  // a chunk file, read by `probe`, or
    std::unique_ptr<SortKeyLineReader> probe;
    const KeyIndex* index = nullptr;  // the index held in memory
  };
  // The key of the first line starting at or after `offset` of input `input`, and that line's
  // start in `*start` (the file's size where none starts there; the key is then empty).
  std::string_view key_from(Input& input, uint64_t offset, uint64_t* start);
  std::vector<Input> inputs_;
  SortKeyLine line_;
};

// The merged order of up to ten sorted inputs, read as they are merged (the last merge of a
// series, made while the comparison reads it instead of written to a file first). An input is
// a chunk file or the sorted key index that stayed in memory at the end of its file (the chunk
// that was not written). Among equal lines the earlier input goes first, as in a merge.
class MergingKeyStream {
 public:
  static constexpr size_t kMaxInputs = 10;
  struct Mark {
    std::array<uint64_t, kMaxInputs> positions;  // each input's held line or entry
    std::array<bool, kMaxInputs> held;
  };
  // Opens the files; one that cannot be opened is a HostFailure. `held`, when given, is one more
  // input at slot `held_slot` (0 for the first); it must be sorted and outlive the stream.
  explicit MergingKeyStream(const std::vector<std::string>& files, const KeyIndex* held = nullptr,
                            size_t held_slot = 0);
  // Reads the inputs of `inputs` (its held index must outlive the stream) through readers of
  // its own with small buffers, once restrict() has said which part of each. A file that cannot
  // be opened is a HostFailure.
  explicit MergingKeyStream(const MergeInputs& inputs);
  // From now on the stream is the merged order of input i's positions [begin[i], end[i]), read
  // from its start (a run of equal keys must not straddle a limit).
  void restrict(const std::vector<uint64_t>& begin, const std::vector<uint64_t>& end);

  bool has() const { return current_ != nullptr; }
  std::string_view key() const { return current_->key; }
  RecordRef record() const { return RecordRef{current_->record_number, current_->offset}; }
  void advance();
  bool continues(std::string_view run_key) const {
    return current_ != nullptr && current_->key == run_key;
  }
  Mark mark() const;
  void reset(const Mark& mark);

 private:
  struct Input {
    // A chunk file, or else the index held in memory.
    std::unique_ptr<SortKeyLineReader> reader;
    SortKeyLine line;
    const KeyIndex* index = nullptr;
    size_t entry = 0;  // the index entry held
    uint64_t end = UINT64_MAX;  // the position behind the last one read
    bool held = false;
    // The line or entry held.
    std::string_view key;
    uint64_t record_number = 0;
    uint64_t offset = 0;

    // Takes the line or entry at the read position (the next line, or entry `entry`).
    void take();
    uint64_t position() const { return reader ? reader->line_start() : entry; }
    void go_to(uint64_t position);
  };
  // The input holding the smallest line (key, then record number; the first on ties).
  void choose();

  std::vector<std::unique_ptr<Input>> inputs_;
  Input* current_ = nullptr;
  std::string previous_key_;
};

}  // namespace morvane
