// The field difference report. The comparison walk hands every pair of records with equal
// keys (file-1 rows ascending, for each the file-2 rows ascending) to pair(); the report
// decides at once which pairs --difa_seq and --difa_ofd let through, queues them in small
// batches while their records are prefetched, then fetches both records again by their
// offsets, one pair at a time, and compares them over a list of field pairs made once at
// setup (by name, or by the --difi mapping). A pair's block is assembled in one reused
// buffer after all its field pairs are judged, because its first line says whether the pair
// differs and the level decides which field blocks it shows.
//
// Levels 0 to 4 choose the detail; 5 to 9 are the same and add a block for every record whose
// key is in one file only. Row numbers are data rows: the record number less the header lines.
#include "engine/results/field_differences.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "engine/common/ascii.h"
#include "engine/common/errors.h"
#include "engine/common/numbers.h"
#include "engine/common/output.h"
#include "engine/common/parallel.h"
#include "engine/common/path_parts.h"
#include "engine/reading/csv_issues.h"
#include "engine/records/csv.h"
#include "engine/records/key_functions.h"
#include "engine/results/difference_functions.h"
#include "engine/results/field_difference_info.h"
#include "engine/results/field_lists.h"
#include "engine/results/record_fetch.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

constexpr uint64_t kNoRecord = UINT64_MAX;
constexpr const char* kEol = "\r\n";
// The line of 73 hyphens that ends a block, and the empty line after it.
const std::string kRecordRule = std::string(73, '-') + "\r\n\r\n";

// Appends `text` with each line feed in it as CR LF, the line end of every report line (a
// CSV value or a key can hold line feeds).
void append_text(std::string_view text, std::string* out) {
  while (!text.empty()) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    if (lf == nullptr) {
      out->append(text);
      return;
    }
    size_t n = static_cast<size_t>(static_cast<const char*>(lf) - text.data());
    out->append(text.data(), n);
    out->append(kEol);
    text.remove_prefix(n + 1);
  }
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

// --difa_info1 / --difa_info2 of input `file`: field numbers in the order given, 0 for "line".
std::vector<int> info_fields(RunState& state, int file, const std::string& option) {
  const InputFileState& input = state.input(file);
  if (option == "line") return {0};
  std::vector<int> fields;
  if (option == "all") {
    for (const auto& [field, name] : input.FIELDNUMBER) fields.push_back(field);
    return fields;
  }
  return field_list_numbers(input, option, false);
}

// --difa_seq compares a file with itself: the two names must be one file.
void difa_seq_test_for_same_file(const std::string& file1, const std::string& file2) {
  if (file_identity(file1) != file_identity(file2)) {
    throw EngineError("ERROR: [WRONG USAGE] difa_seq can only be used for comparing the same file");
  }
}

// An info field with the text that goes before its value ("name: ").
struct InfoItem {
  int field;
  std::string label;
};

// A compared field pair with its fixed texts.
struct FieldPairText {
  ComparedField pair;
  std::string name1, name2;
  std::string difference_line;  // "difference in file 1 field no. ..." (after "  " / "  no ")
  std::string name_line;        // "   field name: ..."
};

// What the walk handed over and is not yet written: the records of the next pairs are
// prefetched while the walk goes on, and a batch is then compared in the order it came.
struct Pending {
  enum Kind { kCompare, kLoadRecord1, kOnlyIn } kind;
  size_t key_start, key_size;  // in the keys of its queue
  bool load1;                  // kCompare: record 1 is read first; kOnlyIn: the record is read
  int file;                    // kOnlyIn: its file
  uint64_t offset1, offset2;   // kOnlyIn: the record in offset1
  uint64_t row1, row2;
};

// Turns what the walk tells into the report's events, in the order it tells them: the
// report's own queue, or that of a part of a walk in parts side by side.
class EventQueue {
 public:
  struct Rules {
    bool difa_seq = false, difa_ofd = false;
    bool only_in = false;           // records of keys in one file only have blocks
    bool info[2] = {false, false};  // a file has info items
    uint64_t headernumber[2] = {0, 0};
  };
  Rules rules;
  std::vector<Pending> events;
  std::string keys;

  // The event of a pair, or null when it makes none.
  Pending* pair(std::string_view key, RecordRef record1, RecordRef record2) {
    const bool first_meeting = record1.record_number != sequence_record1_;
    if (first_meeting) {
      // The first meeting of this file-1 record under this key: it is read (and its field
      // count checked) whether or not it is compared.
      sequence_record1_ = record1.record_number;
      sequence_paired_ = false;
    }
    const uint64_t row1 = record1.record_number - rules.headernumber[0];
    const uint64_t row2 = record2.record_number - rules.headernumber[1];
    bool compared = true;
    if (rules.difa_seq) {
      compared = row2 >= row1 + 1 && !sequence_paired_;
    } else if (rules.difa_ofd) {
      compared = !sequence_paired_;
    }
    if (!compared && !first_meeting) return nullptr;
    if (compared) sequence_paired_ = true;
    Pending& event = queue(compared ? Pending::kCompare : Pending::kLoadRecord1, key);
    event.load1 = first_meeting;
    event.offset1 = record1.offset;
    event.offset2 = record2.offset;
    event.row1 = row1;
    event.row2 = row2;
    return &event;
  }
  // The event of a record whose key is in `file` only, or null.
  Pending* record_only_in(int file, std::string_view key, RecordRef record) {
    if (!rules.only_in) return nullptr;
    Pending& event = queue(Pending::kOnlyIn, key);
    event.file = file;
    // The record itself is needed only for its info items.
    event.load1 = rules.info[file - 1];
    event.offset1 = record.offset;
    event.row1 = record.record_number - rules.headernumber[file - 1];
    return &event;
  }
  void key_done() { sequence_record1_ = kNoRecord; }

  Pending& queue(Pending::Kind kind, std::string_view key) {
    Pending& event = events.emplace_back();
    event.kind = kind;
    event.key_start = keys.size();
    event.key_size = key.size();
    keys.append(key);
    return event;
  }

 private:
  // The file-1 record whose pairs are being met, and whether one of them was compared.
  uint64_t sequence_record1_ = kNoRecord;
  bool sequence_paired_ = false;
};

// The events of a part of a walk in parts side by side, queued aside.
class EventQueuePart : public ComparisonHooks {
 public:
  explicit EventQueuePart(const EventQueue::Rules& rules) { queue.rules = rules; }
  bool wants_pairs() const override { return true; }
  void pair(std::string_view key, RecordRef record1, RecordRef record2) override {
    queue.pair(key, record1, record2);
  }
  void record_only_in(int file, std::string_view key, RecordRef record) override {
    queue.record_only_in(file, key, record);
  }
  void key_done(std::string_view, KeyClass) override { queue.key_done(); }

  EventQueue queue;
};

// What judging pairs needs of its own: the readers of both inputs, the records last read and
// the buffers of a pair's block. The report has one; where parts of a batch are judged side by
// side, each part has one more, whose blocks go to `blocks` (written by the report in the order
// of the parts) instead of the report.
struct PairJudge {
  std::optional<RecordFetcher> fetcher1, fetcher2;
  const Record* loaded1 = nullptr;
  const Record* loaded2 = nullptr;
  uint64_t record1_offset = UINT64_MAX;  // where loaded1 was read
  std::vector<char> differs;
  std::string block;
  std::string compare1, compare2;
  // A part's: its blocks, how many of them are of differing pairs, and the inputs one of whose
  // records had more fields than the header, in the order their first such record came.
  bool aside = false;
  std::string blocks;
  uint64_t differing = 0;
  int csv_issue_files[2] = {};
  int csv_issue_count = 0;
  std::exception_ptr error;  // what ended the part's judging early
};

class FieldDifferenceReport : public FieldDifferences {
 public:
  FieldDifferenceReport(RunState& state, FieldDifferenceSettings settings)
      : state_(state),
        settings_(std::move(settings)),
        report_(state.outputs.get(state.names.diff_fields_file)),
        base_level_(settings_.level % 5),
        header_count1_(state.input1.length_FIELDNUMBER),
        header_count2_(state.input2.length_FIELDNUMBER),
        headernumber1_(static_cast<uint64_t>(std::max(state.input1.headernumber, 0))),
        headernumber2_(static_cast<uint64_t>(std::max(state.input2.headernumber, 0))) {
    for (const ComparedField& pair : compared_field_pairs(state, settings_)) {
      FieldPairText text;
      text.pair = pair;
      text.name1 = state.input1.FIELDNUMBER.at(pair.field1);
      text.name2 = state.input2.FIELDNUMBER.count(pair.field2) != 0
                       ? state.input2.FIELDNUMBER.at(pair.field2)
                       : std::string();
      text.difference_line = "difference in file 1 field no. " + std::to_string(pair.field1) +
                             " - file 2 field no. " + std::to_string(pair.field2) + kEol;
      append_text(
          pair.mapped && text.name1 != text.name2
              ? "   field name file 1: " + text.name1 + " - field name file 2: " + text.name2
              : "   field name: " + text.name1,
          &text.name_line);
      text.name_line += kEol;
      fields_.push_back(std::move(text));
    }
    judge_.differs.assign(fields_.size(), 0);
    // Parts of a batch are judged side by side unless the function file (whose steps may print
    // with --debug=2) takes part.
    side_by_side_ = worker_threads() > 1 && settings_.functions == nullptr;
    batch_ = side_by_side_ ? kFirstSideBySideBatch : kBatch;
    info1_ = info_items(1, settings_.INFO_FIELDS1);
    info2_ = info_items(2, settings_.INFO_FIELDS2);
    EventQueue::Rules& rules = queue_.rules;
    rules.difa_seq = settings_.difa_seq;
    rules.difa_ofd = settings_.difa_ofd;
    rules.only_in = settings_.level >= 5;
    rules.info[0] = !info1_.empty();
    rules.info[1] = !info2_.empty();
    rules.headernumber[0] = headernumber1_;
    rules.headernumber[1] = headernumber2_;
  }

  bool wants_pairs() const override { return true; }

  void pair(std::string_view key, RecordRef record1, RecordRef record2) override {
    const Pending* event = queue_.pair(key, record1, record2);
    if (event == nullptr) return;
    if (!side_by_side_) {
      if (event->load1) fetcher(judge_, 1).prefetch(record1.offset);
      if (event->kind == Pending::kCompare) fetcher(judge_, 2).prefetch(record2.offset);
    }
    if (batch_full()) run_pending();
  }

  void record_only_in(int file, std::string_view key, RecordRef record) override {
    const Pending* event = queue_.record_only_in(file, key, record);
    if (event == nullptr) return;
    if (event->load1 && !side_by_side_) fetcher(judge_, file).prefetch(record.offset);
    if (batch_full()) run_pending();
  }

  void key_done(std::string_view, KeyClass) override { queue_.key_done(); }

  // A walk in parts side by side: each part queues its events aside, and they are taken in key
  // order as if the walk had queued them.
  std::unique_ptr<ComparisonHooks> part() override {
    return std::make_unique<EventQueuePart>(queue_.rules);
  }
  void take_part(ComparisonHooks& part) override {
    const EventQueue& queued = static_cast<EventQueuePart&>(part).queue;
    const std::string_view keys = queued.keys;
    for (const Pending& event : queued.events) {
      Pending& taken = pending_.emplace_back(event);
      taken.key_start = pending_keys_.size();
      pending_keys_.append(keys.substr(event.key_start, event.key_size));
      if (batch_full()) run_pending();
    }
  }

  void end() override {
    run_pending();
    take_judged();
    // The inputs are not read again: their buffers go before the value phase.
    judge_.fetcher1.reset();
    judge_.fetcher2.reset();
    for (auto& parts : parts_) parts.clear();
  }

  // The closing lines, after the comparison and value phases.
  void write_closing_lines() override {
    auto marker = state_.ALREADYPRINTED.find(state_.names.diff_fields_file);
    if (marker == state_.ALREADYPRINTED.end()) return;
    const std::string& flag = marker->second;
    if (flag[1] == '0' && !state_.option_is("--difi", "keys")) {
      report_.write_line("No differences found.");
    }
    if (flag[2] == '1') {
      report_.write_line("Warning: There have been CSV parsing issues.");
      report_.write_line("! Please check your input files or settings !");
    }
    report_.close();
  }

 private:
  std::vector<InfoItem> info_items(int file, const std::vector<int>& fields) const {
    std::vector<InfoItem> items;
    const InputFileState& input = file == 1 ? state_.input1 : state_.input2;
    for (int field : fields) {
      InfoItem item{field, std::string()};
      append_text(field == 0 ? "line" : input.FIELDNUMBER.at(field), &item.label);
      item.label += ": ";
      items.push_back(std::move(item));
    }
    return items;
  }

  static constexpr size_t kBatch = 64;
  // Side by side, a batch is cut into parts of at least kSmallestPart events. Its blocks are
  // held until the batch is judged: it holds as many events as make about kAsideBytes of
  // blocks (as many as the first batch's blocks tell), and keys of kPendingKeyBytes at most.
  static constexpr size_t kFirstSideBySideBatch = 1024;
  static constexpr size_t kSideBySideBatch = 16384;
  static constexpr size_t kSmallestPart = 256;
  static constexpr size_t kAsideBytes = size_t{8} << 20;
  static constexpr size_t kPendingKeyBytes = size_t{1} << 20;

  bool batch_full() const {
    return pending_.size() >= batch_ || pending_keys_.size() >= kPendingKeyBytes;
  }

  // Whether `event` reads a record of file 1 (which later events of the same file-1 record use).
  static bool loads_record1(const Pending& event) {
    return event.kind == Pending::kLoadRecord1 ||
           (event.kind == Pending::kCompare && event.load1) ||
           (event.kind == Pending::kOnlyIn && event.file == 1 && event.load1);
  }

  void run_event(PairJudge& judge, const Pending& event, std::string_view keys) {
    std::string_view key = keys.substr(event.key_start, event.key_size);
    switch (event.kind) {
      case Pending::kLoadRecord1:
        load(judge, 1, event.offset1);
        break;
      case Pending::kCompare:
        if (event.load1) load(judge, 1, event.offset1);
        load(judge, 2, event.offset2);
        diff_fields_compare(judge, key, event.row1, event.row2);
        break;
      case Pending::kOnlyIn:
        if (event.load1) load(judge, event.file, event.offset1);
        write_only_in_block(judge, event.file, key, event.row1, event.load1);
        break;
    }
  }

  void run_pending() {
    const std::string_view keys = pending_keys_;
    size_t next = 0;
    // Until the heading is written (it looks at the first records) the events go one by one.
    while (next < pending_.size() &&
           (!side_by_side_ || !heading_written_ || pending_.size() - next < 2 * kSmallestPart)) {
      take_judged();  // what the parts wrote comes first
      run_in_turn(pending_[next++], keys);
    }
    if (next < pending_.size()) judge_side_by_side(next);
    pending_.clear();
    pending_keys_.clear();
  }

  // Runs `event` with the report's own judge, which first reads the file-1 record the events
  // before read last, when parts judged beside it read that.
  void run_in_turn(const Pending& event, std::string_view keys) {
    if (last_record1_offset_ != judge_.record1_offset && !loads_record1(event)) {
      judge_.loaded1 = &fetcher(judge_, 1).fetch(last_record1_offset_);
      judge_.record1_offset = last_record1_offset_;
    }
    run_event(judge_, event, keys);
    if (loads_record1(event)) last_record1_offset_ = event.offset1;
  }

  // Has pending_[from, end) judged in parts by other threads while the walk goes on: the batch
  // judged before is finished first, and its parts' blocks are written, in order, while this
  // one is judged (the two batches have sets of parts of their own).
  void judge_side_by_side(size_t from) {
    finish_judged();
    const size_t count = pending_.size() - from;
    // More parts than threads: the walk's thread takes the parts left when it comes back.
    const size_t wanted = std::min<size_t>(size_t{4} * worker_threads(), count / kSmallestPart);
    const int set = 1 - written_set_;
    std::vector<std::unique_ptr<PairJudge>>& set_parts = parts_[set];
    while (set_parts.size() < wanted) {
      auto part = std::make_unique<PairJudge>();
      part->aside = true;
      part->differs.assign(fields_.size(), 0);
      try {
        // Over the bytes the report's own readers hold, else reading the files themselves.
        for (int file = 1; file <= 2; ++file) {
          RecordFetcher& own = fetcher(judge_, file);
          std::optional<RecordFetcher>& fetcher = file == 1 ? part->fetcher1 : part->fetcher2;
          if (own.holds_whole_file()) {
            fetcher.emplace(own, RecordFetcher::SameBytes());
          } else {
            fetcher.emplace(state_, file, RecordFetcher::Access::kByOffset);
          }
        }
      } catch (const HostFailure&) {
        break;  // no more descriptors or memory: fewer parts
      }
      set_parts.push_back(std::move(part));
    }
    const size_t parts = std::min(set_parts.size(), wanted);
    if (parts < 2) {
      write_judged();  // what the parts wrote comes first
      const std::string_view keys = pending_keys_;
      for (size_t i = from; i < pending_.size(); ++i) run_in_turn(pending_[i], keys);
      return;
    }
    judging_.swap(pending_);
    judging_keys_.swap(pending_keys_);
    // Each part starts with the file-1 record the events before it read last.
    judging_start_.resize(parts + 1);
    judging_record1_.assign(parts, kNoOffset);
    for (size_t p = 0; p <= parts; ++p) judging_start_[p] = from + count * p / parts;
    uint64_t carried = last_record1_offset_;
    for (size_t p = 0, i = from; p < parts; ++p) {
      for (; i < judging_start_[p]; ++i) {
        if (loads_record1(judging_[i])) carried = judging_[i].offset1;
      }
      judging_record1_[p] = carried;
    }
    last_record1_offset_ = judging_record1_.back();
    for (size_t i = judging_start_[parts - 1]; i < judging_.size(); ++i) {
      if (loads_record1(judging_[i])) last_record1_offset_ = judging_[i].offset1;
    }
    judging_parts_ = parts;
    judging_set_ = set;
    job_.start(
        parts, [this](size_t p) { judge_part(p); },
        std::min<unsigned>(worker_threads() - 1, static_cast<unsigned>(parts)));
    write_judged();
  }

  void judge_part(size_t p) {
    PairJudge& judge = *parts_[judging_set_][p];
    judge.blocks.clear();
    judge.differing = 0;
    judge.csv_issue_count = 0;
    judge.error = nullptr;
    try {
      const std::string_view keys = judging_keys_;
      judge.loaded1 =
          judging_record1_[p] == kNoOffset ? nullptr : &judge.fetcher1->fetch(judging_record1_[p]);
      judge.record1_offset = judging_record1_[p];
      constexpr size_t kAhead = 8;
      const size_t end = judging_start_[p + 1];
      for (size_t i = judging_start_[p]; i < end; ++i) {
        if (i + kAhead < end) prefetch(judge, judging_[i + kAhead]);
        run_event(judge, judging_[i], keys);
      }
    } catch (...) {
      // Taken up in order below: what the part did before comes first.
      judge.error = std::current_exception();
    }
  }

  // Waits for the batch judged side by side; its parts' blocks are left to write_judged().
  void finish_judged() {
    if (!job_.started()) return;
    job_.finish();
    const size_t count = judging_.size() - judging_start_[0];
    written_parts_ = judging_parts_;
    written_set_ = judging_set_;
    judging_parts_ = 0;
    judging_.clear();
    judging_keys_.clear();
    size_t aside_bytes = 0;
    for (size_t p = 0; p < written_parts_; ++p)
      aside_bytes += parts_[written_set_][p]->blocks.size();
    const size_t per_event = std::max<size_t>(aside_bytes / count, 1);
    batch_ = std::clamp(kAsideBytes / per_event, kBatch, kSideBySideBatch);
  }

  // Writes what the parts of the batch finished last made, in order.
  void write_judged() {
    const size_t parts = written_parts_;
    written_parts_ = 0;
    for (size_t p = 0; p < parts; ++p) {
      PairJudge& judge = *parts_[written_set_][p];
      if (!judge.blocks.empty()) report_.write_raw(judge.blocks);
      if (judge.differing != 0) note_difference(judge.differing);
      for (int i = 0; i < judge.csv_issue_count; ++i) {
        note_csv_issue(state_, judge.csv_issue_files[i]);
      }
      if (judge.error) std::rethrow_exception(judge.error);
    }
  }

  // Finishes the batch judged side by side and writes what its parts made.
  void take_judged() {
    finish_judged();
    write_judged();
  }

  void prefetch(PairJudge& judge, const Pending& event) {
    if (event.kind == Pending::kOnlyIn) {
      if (event.load1) fetcher(judge, event.file).prefetch(event.offset1);
      return;
    }
    if (event.load1 || event.kind == Pending::kLoadRecord1) judge.fetcher1->prefetch(event.offset1);
    if (event.kind == Pending::kCompare) judge.fetcher2->prefetch(event.offset2);
  }

  RecordFetcher& fetcher(PairJudge& judge, int file) {
    std::optional<RecordFetcher>& fetcher = file == 1 ? judge.fetcher1 : judge.fetcher2;
    if (!fetcher) fetcher.emplace(state_, file, RecordFetcher::Access::kByOffset);
    return *fetcher;
  }

  // Reads the record of `file` at `offset` again and checks its field count.
  void load(PairJudge& judge, int file, uint64_t offset) {
    const Record& loaded = fetcher(judge, file).fetch(offset);
    const size_t header_count = file == 1 ? header_count1_ : header_count2_;
    if (judge.aside) {
      if (loaded.field_count() > header_count &&
          (judge.csv_issue_count == 0 || judge.csv_issue_files[0] != file) &&
          judge.csv_issue_count < 2) {
        judge.csv_issue_files[judge.csv_issue_count++] = file;
      }
    } else {
      check_csv(state_, file, loaded.field_count(), header_count);
    }
    (file == 1 ? judge.loaded1 : judge.loaded2) = &loaded;
    if (file == 1) judge.record1_offset = offset;
  }

  // The block of a record whose key is in `file` only; `loaded`: the record was read (its
  // file has info items).
  void write_only_in_block(PairJudge& judge, int file, std::string_view key, uint64_t row,
                           bool loaded) {
    write_heading(file == 1 && loaded);
    std::string& block = judge.block;
    block.clear();
    block += "Record with key \"";
    append_text(key, &block);
    block += file == 1 ? "\" exists only in file 1 row no. " : "\" exists only in file 2 row no. ";
    append_decimal(row, &block);
    block += kEol;
    append_info_line(judge, file, file == 1 ? info1_ : info2_);
    block += kEol;
    block += kRecordRule;
    write_block(judge);
  }

  // The value of field `field` of the loaded record of `file` ("" beyond its last field).
  static std::string_view value(const PairJudge& judge, int file, int field) {
    const RecordFetcher& fetcher = file == 1 ? *judge.fetcher1 : *judge.fetcher2;
    if (field == 0) return fetcher.raw();
    return (file == 1 ? judge.loaded1 : judge.loaded2)->field(static_cast<size_t>(field));
  }

  // The report's heading and INFORMATION section, once, before its first block.
  // `with_record1`: a file-1 record is loaded (its values appear with --difa_seq).
  void write_heading(bool with_record1) {
    if (heading_written_) return;
    heading_written_ = true;
    std::string& flag = state_.ALREADYPRINTED[state_.names.diff_fields_file];
    if (flag.size() < 3) flag = "000";
    flag[0] = '1';
    report_.write_line("CSV files differences report for");
    report_.write_line("file 1: " + path_basename(state_.input1.name));
    report_.write_line("file 2: " + path_basename(state_.input2.name));
    no_common_fields_ =
        test_for_same_fields(state_, settings_, with_record1 ? judge_.loaded1 : nullptr, report_);
    report_.write_line("");
    report_.write_line("");
    report_.write_line("RESULTS");
    report_.write_line(std::string(26, '-'));
  }

  static void append_info_line(PairJudge& judge, int file, const std::vector<InfoItem>& info) {
    if (info.empty()) return;
    std::string& block = judge.block;
    block += file == 1 ? " info 1 -> " : " info 2 -> ";
    for (size_t i = 0; i < info.size(); ++i) {
      if (i > 0) block += ", ";
      block += info[i].label;
      append_text(value(judge, file, info[i].field), &block);
    }
    block += kEol;
  }

  // Whether two values of a field pair differ: unequal as text, and still unequal after the
  // case and trim steps and the function file.
  bool values_differ(PairJudge& judge, const FieldPairText& field, std::string_view v1,
                     std::string_view v2) {
    if (v1 == v2) return false;
    if (settings_.difa_tr) {
      v1 = trim(v1);
      v2 = trim(v2);
    }
    if (settings_.difa_ci ? equal_ignoring_ascii_case(v1, v2) : v1 == v2) return false;
    if (settings_.functions == nullptr) return true;
    return function_values_differ(judge, field, v1, v2);
  }

  // The function file's rules applied to two values that still differ.
  bool function_values_differ(PairJudge& judge, const FieldPairText& field, std::string_view v1,
                              std::string_view v2) {
    std::string& compare1_ = judge.compare1;
    std::string& compare2_ = judge.compare2;
    compare1_.assign(v1);
    compare2_.assign(v2);
    if (settings_.difa_ci) {
      lower_in_place(&compare1_);
      lower_in_place(&compare2_);
    }
    const bool debug = state_.debug == 2;
    const std::string& ofs = state_.input2.FS.output;
    if (debug) {
      state_.out().write_line("before! " + field.name1 + ofs + compare1_ + ofs + field.name2 + ofs +
                              compare2_);
    }
    settings_.functions->function_values_execute(field.name1, &compare1_, field.name2, &compare2_);
    if (debug) {
      state_.out().write_line("after! " + field.name1 + ofs + compare1_ + ofs + field.name2 + ofs +
                              compare2_);
    }
    return compare1_ != compare2_;
  }

  // Whether the field block of a pair is shown at this level.
  bool field_block_shown(bool pair_differs, bool field_differs) const {
    switch (base_level_) {
      case 0:
        return field_differs;
      case 1:
        return true;
      case 2:
        return field_differs || !pair_differs;
      case 3:
        return false;
      default:
        return field_differs;
    }
  }

  void diff_fields_compare(PairJudge& judge, std::string_view key, uint64_t row1, uint64_t row2) {
    std::vector<char>& differs_ = judge.differs;
    std::string& block_ = judge.block;
    write_heading(true);
    bool rec_dif_found = no_common_fields_;
    for (size_t i = 0; i < fields_.size(); ++i) {
      const ComparedField& pair = fields_[i].pair;
      differs_[i] = values_differ(judge, fields_[i], value(judge, 1, pair.field1),
                                  value(judge, 2, pair.field2));
      rec_dif_found = rec_dif_found || differs_[i] != 0;
    }
    if (!rec_dif_found && base_level_ == 0) return;

    block_.clear();
    block_ += "Record with key \"";
    append_text(key, &block_);
    block_ += rec_dif_found         ? "\" is different:\r\n"
              : settings_.difi_keys ? "\" exists both in file 1 and file 2\r\n"
                                    : "\" is equal:\r\n";
    if (fields_.empty() && !no_common_fields_) {
      // No field takes part (every common field excluded): the heading line alone.
      finish_block(judge, rec_dif_found);
      return;
    }
    block_ += " file 1 row no. ";
    append_decimal(row1, &block_);
    block_ += " compared with file 2 row no. ";
    append_decimal(row2, &block_);
    block_ += kEol;
    append_info_line(judge, 1, info1_);
    append_info_line(judge, 2, info2_);

    for (size_t i = 0; i < fields_.size(); ++i) {
      if (!field_block_shown(rec_dif_found, differs_[i] != 0)) continue;
      const FieldPairText& field = fields_[i];
      block_ += differs_[i] != 0 ? "  " : "  no ";
      block_ += field.difference_line;
      block_ += field.name_line;
      block_ += "    file 1 > ";
      append_text(value(judge, 1, field.pair.field1), &block_);
      block_ += " <\r\n    file 2 > ";
      append_text(value(judge, 2, field.pair.field2), &block_);
      block_ += " <\r\n\r\n";
    }
    // The level hides the field blocks but keeps the empty line that ends the last one; a
    // pair without field pairs (no common name) ends with one empty line too.
    if (no_common_fields_ ||
        (!fields_.empty() && (base_level_ == 3 || (base_level_ == 4 && !rec_dif_found)))) {
      block_ += kEol;
    }
    finish_block(judge, rec_dif_found);
  }

  void finish_block(PairJudge& judge, bool rec_dif_found) {
    judge.block += kRecordRule;
    write_block(judge);
    if (rec_dif_found) {
      if (judge.aside) {
        ++judge.differing;
      } else {
        note_difference(1);
      }
    }
  }

  void write_block(PairJudge& judge) {
    if (judge.aside) {
      judge.blocks += judge.block;
    } else {
      report_.write_raw(judge.block);
    }
  }

  // `count` more blocks of pairs that differ.
  void note_difference(uint64_t count) {
    state_.ALREADYPRINTED[state_.names.diff_fields_file][1] = '1';
    if (state_.do_count != 0) state_.counters.diff_fields_file_counter += count;
  }

  RunState& state_;
  FieldDifferenceSettings settings_;
  OutputFile& report_;
  const int base_level_;
  const size_t header_count1_, header_count2_;
  const uint64_t headernumber1_, headernumber2_;
  std::vector<FieldPairText> fields_;
  std::vector<InfoItem> info1_, info2_;
  bool heading_written_ = false;
  bool no_common_fields_ = false;

  PairJudge judge_;
  bool side_by_side_ = false;
  size_t batch_ = kBatch;
  // Two sets of parts: one judges a batch while the blocks of the other's are written.
  std::vector<std::unique_ptr<PairJudge>> parts_[2];
  int judging_set_ = 0;
  int written_set_ = 1;
  size_t written_parts_ = 0;  // parts of written_set_ whose blocks are still to be written
  // Where the last event that read a file-1 record read it.
  static constexpr uint64_t kNoOffset = UINT64_MAX;
  uint64_t last_record1_offset_ = kNoOffset;
  // The events not yet judged.
  EventQueue queue_;
  std::vector<Pending>& pending_ = queue_.events;
  std::string& pending_keys_ = queue_.keys;
  // The batch the parts judge while the walk goes on: its events (from judging_start_[0]),
  // where each part starts, and the file-1 record each part starts with.
  std::vector<Pending> judging_;
  std::string judging_keys_;
  size_t judging_parts_ = 0;
  std::vector<size_t> judging_start_;
  std::vector<uint64_t> judging_record1_;
  // Last: a report dropped while its parts are judged (the run failed) stops them before the
  // rest goes.
  BackgroundJob job_;
};

}  // namespace

bool check_csv(RunState& state, int file, size_t field_count, size_t max_fieldnumber) {
  if (field_count <= max_fieldnumber) return false;
  note_csv_issue(state, file);
  return true;
}

std::unique_ptr<FieldDifferences> prepare_field_differences(RunState& state) {
  if (!state.option_is("--difa", "1")) return nullptr;
  FieldDifferenceSettings settings;
  if (state.OPTION_VALUES.has("--dife")) exclude_fields(state, &settings.EXCLUDE_FIELDS);
  if (state.OPTION_VALUES.has("--difi")) {
    settings.difi_keys = include_fields(state, &settings.INCLUDE_FIELDS);
  }
  settings.include_found = settings.INCLUDE_FIELDS.size();
  if (state.OPTION_VALUES.has("--difa_fun")) {
    DifaFunctionOptions options;
    options.difa_ci = state.option_is("--difa_ci", "1");
    options.utf8_1 = state.input1.utf8;
    options.utf8_2 = state.input2.utf8;
    options.debug = state.debug;
    settings.functions =
        load_difa_fun_file(difa_fun_test_for_file(state.option("--difa_fun"), state.input1.name),
                           options, state.out());
  }
  if (state.OPTION_VALUES.has("--difa_info1")) {
    settings.INFO_FIELDS1 = info_fields(state, 1, state.option("--difa_info1"));
  }
  if (state.OPTION_VALUES.has("--difa_info2")) {
    settings.INFO_FIELDS2 = info_fields(state, 2, state.option("--difa_info2"));
  }
  settings.difa_seq = state.option_is("--difa_seq", "1");
  if (settings.difa_seq) difa_seq_test_for_same_file(state.input1.name, state.input2.name);
  settings.difa_ofd = state.option_is("--difa_ofd", "1");
  settings.difa_ci = state.option_is("--difa_ci", "1");
  settings.difa_tr = state.option_is("--difa_tr", "1");
  const std::string& level = state.option("--difa_level");
  settings.level = level.size() == 1 && level[0] >= '0' && level[0] <= '9' ? level[0] - '0' : 0;
  return std::make_unique<FieldDifferenceReport>(state, std::move(settings));
}

}  // namespace morvane
