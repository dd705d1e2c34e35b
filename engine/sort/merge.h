// Merging the sorted chunk files of one stem into one sorted file, and the small merge of two
// sorted text files without repeated lines.
//
// A series of five chunks or more is merged in groups of ten: chunks are taken in ascending
// number, each full group (and the last, shorter one) is merged into a new chunk appended to
// the series, and the loop goes on over the new chunks until one is left (25 chunks: 1-10 give
// 26, 11-20 give 27, 21-27 give 28). A shorter series is merged pairwise (1+2 give n+1, 3+4
// the next, ...). The last chunk is then renamed to the merged file. Merged chunks are deleted
// unless they are kept for inspection. A reader that can merge as it reads (the key comparison)
// may take the inputs of the last merge instead of a merged file (merge_but_last_step).
//
// Key chunks are ordered by the key's bytes and then by record number, so a key that goes on
// with a byte below the blank (a tab, a control byte) still follows its own prefix, exactly as
// the in-memory index orders them. Among equal lines the earlier chunk goes first.
#pragma once

#include <string>
#include <vector>

namespace morvane {

class OutputFiles;

struct MergeSettings {
  // Order by the record number alone (record-number indexes) instead of key, record number.
  bool by_record_number = false;
  // Drop a line whose sort key equals the one of the line written before it (group merge) /
  // that equals the line written before it (pairwise merge).
  bool nodups = false;
  // Keep every merged chunk on disk (--debug=2).
  bool keep_chunks = false;
};

// One merge of the series: chunks `inputs` into chunk `output`.
struct MergeStep {
  std::vector<int> inputs;
  int output;
};
// The merges of a series of `filecounter` chunks, in order (none for 0 or 1 chunk).
std::vector<MergeStep> plan_merge(int filecounter);

// Runs every merge of the series but the last and returns the chunk files the last one would
// merge (for a single chunk, that chunk; none without chunks), for a reader that merges them
// as it reads. `filecounter` ends as the number of the last chunk written; while a merge runs
// it already counts the chunk being written.
std::vector<std::string> merge_but_last_step(int& filecounter, const std::string& stem,
                                             const MergeSettings& settings);

// Merges the chunks 1..filecounter of `stem` into `mergedfile`; `filecounter` ends as the
// number of the last chunk written. With no chunk, `mergedfile` is not created. A chunk that
// vanished or a failed rename throws HostFailure.
void execute_merge(int& filecounter, const std::string& stem, const std::string& mergedfile,
                   const MergeSettings& settings);
// Merges up to ten sorted files (in slot order) into `merged_file`.
void merge_queue(const std::vector<std::string>& files, const std::string& merged_file,
                 const MergeSettings& settings);
// Merges two sorted files into `merged_file`; on equal sort keys file 1 goes first.
void merge(const std::string& sorted_file1, const std::string& sorted_file2,
           const std::string& merged_file, const MergeSettings& settings);

// Merges two sorted text files line by line (whole lines, byte order, line ends not compared)
// into the output file `merged_file` of `outputs`, writing each distinct line once. The inputs
// are closed first when `outputs` has them open; a missing input counts as empty.
void mergenodups(OutputFiles& outputs, const std::string& sorted_file1,
                 const std::string& sorted_file2, const std::string& merged_file);

}  // namespace morvane
