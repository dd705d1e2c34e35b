// The places where the writers of value, join and difference files plug into the comparison
// walk. The walk calls the same hooks in the same order on both paths (keys held in memory, or
// streamed from the merged chunk files), so whatever a writer builds from them is the same on
// both paths.
//
// Order of calls, keys in byte order:
//   begin(path)
//   for each key:
//     key in both files:  record_in_both(2, ...) for each file-2 record of the key, then for
//                         each file-1 record: record_in_both(1, ...) followed, when
//                         wants_pairs(), by pair(...) with each file-2 record of the key;
//     key only in file n: record_only_in(n, ...) for each record of the key;
//     then key_done(key, class) once.
//   end()
// Records of one key come in ascending record number; a record appears once per key it
// carries (with several keys per record it can appear under several keys).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace morvane {

// A record of an input file: its number (header records counted) and start offset.
struct RecordRef {
  uint64_t record_number = 0;
  uint64_t offset = 0;
};

enum class ComparisonPath { kInMemory, kMerge };
enum class KeyClass { kInBoth, kOnlyInFile1, kOnlyInFile2 };

class ComparisonHooks {
 public:
  virtual ~ComparisonHooks() = default;

  // Before the first key; `path` tells which comparison runs: over the key indexes in memory,
  // or over the merged chunk files of the two inputs (the merge path; the sort-key lines of
  // the records are then rebuilt from key, record number and offset).
  virtual void begin(ComparisonPath path) { (void)path; }
  // True when pair() is wanted: every file-1 record of a key in both files meets every file-2
  // record of that key (value differences, joins, field differences). Only then does the merge
  // path read a run of equal keys of file 2 again for each file-1 record.
  virtual bool wants_pairs() const { return false; }

  // A record of `file` whose key is in both files (value files, "both" intermediate files).
  virtual void record_in_both(int file, std::string_view key, RecordRef record) {
    (void)file, (void)key, (void)record;
  }
  // A file-1 record and a file-2 record with equal keys; file-2 records in record order for
  // each file-1 record (joins, --diff, --difa; --join_ofd / --difa_ofd restrict themselves).
  virtual void pair(std::string_view key, RecordRef record1, RecordRef record2) {
    (void)key, (void)record1, (void)record2;
  }
  // A record of `file` whose key is only in that file (value files, left join, --difa_level
  // 5 to 9).
  virtual void record_only_in(int file, std::string_view key, RecordRef record) {
    (void)file, (void)key, (void)record;
  }
  // After the records of a key.
  virtual void key_done(std::string_view key, KeyClass key_class) { (void)key, (void)key_class; }

  // After the last key, before the key files are closed.
  virtual void end() {}

  // For a walk through parts of the keys side by side (parts never share a key): a hook for
  // one part, called on another thread as this one would be called for the keys of that part
  // (begin() and end() excepted), or null when this hook must see the whole walk in one. After
  // the parts, take_part() is called with each of them in key order.
  virtual std::unique_ptr<ComparisonHooks> part() { return nullptr; }
  virtual void take_part(ComparisonHooks& part) { (void)part; }
};

}  // namespace morvane
