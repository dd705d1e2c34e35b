// Value differences. The comparison walk hands over every pair of a file-1 record and a
// file-2 record with equal keys, file-1 records in order and, for each, its file-2 partners in
// order. Both records are fetched again by their offsets, their values are built from --dif1
// and --dif2 (parsed once, evaluated per record in single-key mode) and compared as bytes; a
// differing pair writes a three-line block to "differences_values.txt" and the two raw records
// to "differences_file1.txt" and "differences_file2.txt" (each preceded once by its header).
//
// Pairs are gathered in small batches and compared in the order they came: while a batch fills,
// the records it needs are asked into the cache, so fetching records in key order (from all
// over the files) seldom waits for memory. The partners of a file-1 record come one after the
// other, so its raw text and value are built once and kept (as views into its fetcher and key
// builder) until another file-1 record arrives. A faulty function call in --dif1 or --dif2
// surfaces when its value is first built, that is at the first pair compared; a run without
// pairs never reports it.
#include "engine/results/value_differences.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/key_spec.h"
#include "engine/results/field_lists.h"
#include "engine/results/record_fetch.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

constexpr std::string_view kTitle = "*** Differences file1 and file2 for key: ";
// Pairs gathered before they are compared.
constexpr size_t kBatch = 64;

// One side of the comparison: the input file, its parsed --dif option and the buffers that
// build the value of its current record.
struct DifferenceSide {
  DifferenceSide(const RunState& state, int file) : file(file) {
    const std::string n = std::to_string(file);
    const std::string& text = state.option("--dif" + n);
    spec = keystringparse(text.empty() ? std::string_view("0") : std::string_view(text),
                          state.option_is("--tabcon", "1"), "--dif" + n);
    utf8 = state.input(file).utf8;
    with_header = state.input(file).header_records != 0;
  }

  // Opens the input file (at the first pair, so a run without pairs never reads it again).
  void open(const RunState& state) {
    if (!fetcher) fetcher.emplace(state, file, RecordFetcher::Access::kByOffset);
  }

  // Fetches the record at `offset` and builds its value; raw and value stay valid until the
  // next call.
  void load(const RunState& state, uint64_t offset) {
    const Record& record = fetcher->fetch(offset);
    const Separator& fs = file == 1 ? state.input1.FS : state.input2.FS;
    const std::vector<std::string_view>& values =
        builder.keyfieldparse(spec, record, fs, utf8, /*not_conuni=*/true);
    value = values.empty() ? std::string_view() : values.front();
    raw = fetcher->raw();
  }

  int file;
  KeySpec spec;  // dif1fieldsdefault / dif2fieldsdefault
  bool utf8 = false;
  bool with_header = false;
  std::optional<RecordFetcher> fetcher;  // opened at the first pair
  KeyBuilder builder;
  std::string_view raw;    // diff_line1 / diff_line2
  std::string_view value;  // line1 / line2
};

class ValueDifferences : public ComparisonHooks {
 public:
  explicit ValueDifferences(RunState& state)
      : state_(state),
        count_(state.do_count != 0),
        side1_(state, 1),
        side2_(state, 2),
        values_file_(state.outputs.get(state.names.diff_values_file)),
        file1_(state.outputs.get(state.names.diff_file1)),
        file2_(state.outputs.get(state.names.diff_file2)) {}

  void begin(ComparisonPath path) override {
    (void)path;
    record1_loaded_ = false;
  }
  bool wants_pairs() const override { return true; }

  void pair(std::string_view key, RecordRef record1, RecordRef record2) override {
    side1_.open(state_);
    side2_.open(state_);
    side1_.fetcher->prefetch(record1.offset);
    side2_.fetcher->prefetch(record2.offset);
    pending_.push_back({pending_keys_.size(), key.size(), record1.offset, record2.offset});
    pending_keys_.append(key);
    if (pending_.size() == kBatch) compare_pending();
  }

  void end() override {
    compare_pending();
    values_file_.close();
    file1_.close();
    file2_.close();
  }

 private:
  // A pair handed over and not yet compared.
  struct PendingPair {
    size_t key_start;  // in pending_keys_
    size_t key_size;
    uint64_t offset1;
    uint64_t offset2;
  };

  void compare_pending() {
    std::string_view keys = pending_keys_;
    for (const PendingPair& p : pending_) {
      compare(keys.substr(p.key_start, p.key_size), p.offset1, p.offset2);
    }
    pending_.clear();
    pending_keys_.clear();
  }

  void compare(std::string_view key, uint64_t offset1, uint64_t offset2) {
    if (!record1_loaded_ || offset1 != record1_offset_) {
      side1_.load(state_, offset1);
      record1_offset_ = offset1;
      record1_loaded_ = true;
    }
    side2_.load(state_, offset2);
    if (side1_.value == side2_.value) return;

    values_file_.write_text(kTitle);
    values_file_.write_line(key);
    values_file_.write_line(side1_.value);
    values_file_.write_line(side2_.value);
    write_record(side1_, file1_, state_.names.diff_file1, header1_written_);
    write_record(side2_, file2_, state_.names.diff_file2, header2_written_);
    if (count_) {
      ++state_.counters.diff_values_file_counter;
      ++state_.counters.diff_file1_counter;
      ++state_.counters.diff_file2_counter;
    }
  }

  void write_record(const DifferenceSide& side, OutputFile& out, const std::string& name,
                    bool& header_written) {
    if (!header_written) {
      header_written = true;
      if (side.with_header) headerprint(state_, state_.input(side.file).HEADERARGV, name);
    }
    out.write_line(side.raw);
  }

  RunState& state_;
  bool count_;
  DifferenceSide side1_;
  DifferenceSide side2_;
  OutputFile& values_file_;
  OutputFile& file1_;
  OutputFile& file2_;
  bool record1_loaded_ = false;
  uint64_t record1_offset_ = 0;
  bool header1_written_ = false;
  bool header2_written_ = false;
  std::vector<PendingPair> pending_;
  std::string pending_keys_;
};

}  // namespace

std::unique_ptr<ComparisonHooks> prepare_value_differences(RunState& state) {
  if (!state.option_is("--diff", "1")) return nullptr;
  return std::make_unique<ValueDifferences>(state);
}

}  // namespace morvane
