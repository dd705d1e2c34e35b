// The value and join writer. While the comparison walk runs it learns which records to write:
// in memory as one mark per record number (in both files / only in its own file) and a list of
// join pairs (file-1 record number, file-2 offset); on the merge path as lines of intermediate
// files, which the value phase orders by record number through the chunked sort and merge of
// the key phase (within the same memory budget; sort/record_order). Then the records are read
// again and written in input order: in memory by one pass over each input (join partners
// fetched by offset), on the merge path by fetching each record of the ordered lists by its
// offset.
#include "engine/results/value_files.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/output.h"
#include "engine/common/parallel.h"
#include "engine/reading/headers.h"
#include "engine/results/field_lists.h"
#include "engine/results/join_lines.h"
#include "engine/results/record_fetch.h"
#include "engine/run/run_state.h"
#include "engine/sort/record_order.h"
#include "engine/sort/sort_key_line.h"

namespace morvane {
namespace {

constexpr uint8_t kInBoth = 1;     // a key of the record is in both files
constexpr uint8_t kOnlyInOwn = 2;  // a key of the record is only in its own file

// Join partners fetched ahead of their use.
constexpr size_t kPrefetchDistance = 16;

// One mark byte per record number.
class RecordMarks {
 public:
  void set(uint64_t record_number, uint8_t mark) {
    if (record_number >= marks_.size()) {
      marks_.resize(std::max<size_t>(record_number + 1, marks_.size() * 2));
    }
    marks_[record_number] |= mark;
  }
  uint8_t get(uint64_t record_number) const {
    return record_number < marks_.size() ? marks_[record_number] : 0;
  }
  // Before parts of a walk mark side by side: room for the record numbers up to `last`.
  void make_room(uint64_t last) {
    if (marks_.size() <= last) marks_.resize(last + 1);
  }
  // From a part's thread: a record number within the room made.
  void set_beside(uint64_t record_number, uint8_t mark) {
    std::atomic_ref<uint8_t>(marks_.at(record_number)).fetch_or(mark, std::memory_order_relaxed);
  }
  bool any(uint8_t mark) const {
    return std::any_of(marks_.begin(), marks_.end(), [mark](uint8_t m) { return (m & mark) != 0; });
  }

 private:
  std::vector<uint8_t> marks_;
};

struct JoinPair {
  uint64_t record1;
  uint64_t offset2;
  bool operator<(const JoinPair& o) const {
    return record1 != o.record1 ? record1 < o.record1 : offset2 < o.offset2;
  }
  bool operator==(const JoinPair& o) const = default;
};

// The value and join options.
struct ValueJoinFlags {
  bool value, join, joinleft, join_ofd;
};

// What a walk in memory tells the writer: the marks of the records and the join pairs, in the
// order the walk meets them; and on either path which pairs count with --join_ofd. The writer
// notes with one; each part of a walk side by side with one of its own, which marks the
// writer's marks beside the other parts.
class WalkNotes {
 public:
  WalkNotes(ValueJoinFlags flags, RecordMarks* marks, bool beside)
      : flags_(flags), marks_(marks), beside_(beside) {}

  bool wants_pairs() const { return flags_.join || flags_.joinleft; }
  void record_in_both(int file, RecordRef record) {
    if (flags_.value) mark(file, record, kInBoth);
  }
  void record_only_in(int file, RecordRef record) {
    if (flags_.value || (flags_.joinleft && file == 1)) mark(file, record, kOnlyInOwn);
  }
  // False for a pair --join_ofd leaves out: a file-1 record meets only the first file-2 record
  // of each of its keys.
  bool pair_counts(RecordRef record1) {
    if (flags_.join_ofd && paired_key_ == keys_done_ && paired_record_ == record1.record_number) {
      return false;
    }
    paired_key_ = keys_done_;
    paired_record_ = record1.record_number;
    return true;
  }
  void key_done() { ++keys_done_; }
  // A pair of the walk in memory: noted unless --join_ofd leaves it out.
  void pair(RecordRef record1, RecordRef record2) {
    if (pair_counts(record1)) pairs.push_back({record1.record_number, record2.offset});
  }

  std::vector<JoinPair> pairs;

 private:
  void mark(int file, RecordRef record, uint8_t mark) {
    if (beside_) {
      marks_[file - 1].set_beside(record.record_number, mark);
    } else {
      marks_[file - 1].set(record.record_number, mark);
    }
  }

  ValueJoinFlags flags_;
  RecordMarks* marks_;  // of files 1 and 2
  bool beside_;
  uint64_t keys_done_ = 0;  // keys the walk has finished
  uint64_t paired_key_ = UINT64_MAX;
  uint64_t paired_record_ = 0;
};

// What a part of a walk in memory side by side tells.
class WalkNotesPart : public ComparisonHooks {
 public:
  explicit WalkNotesPart(const WalkNotes& notes) : notes_(notes) {}
  bool wants_pairs() const override { return notes_.wants_pairs(); }
  void record_in_both(int file, std::string_view, RecordRef record) override {
    notes_.record_in_both(file, record);
  }
  void record_only_in(int file, std::string_view, RecordRef record) override {
    notes_.record_only_in(file, record);
  }
  void pair(std::string_view, RecordRef record1, RecordRef record2) override {
    notes_.pair(record1, record2);
  }
  void key_done(std::string_view, KeyClass) override { notes_.key_done(); }

  WalkNotes notes_;
};

// A value or join file: its writer (found at the first line) and its counter.
struct ResultOutput {
  const std::string* name = nullptr;
  uint64_t* counter = nullptr;
  OutputFile* out = nullptr;  // null until the first line
};

class ValueJoinWriter : public ValueJoinFiles {
 public:
  explicit ValueJoinWriter(RunState& state)
      : state_(state),
        names_(state.names),
        value_(state.option_is("--value", "1")),
        join_(state.option_is("--join", "1")),
        joinleft_(state.option_is("--joinleft", "1")),
        join_ofd_(state.option_is("--join_ofd", "1")),
        count_(state.do_count != 0),
        notes_({value_, join_, joinleft_, join_ofd_}, marks_, false) {
    const ResultNames& n = state.names;
    ResultCounters& c = state.counters;
    both_[0] = {&n.key_both_in_file1_and_file2_values_file1,
                &c.key_both_in_file1_and_file2_values_file1_counter};
    both_[1] = {&n.key_both_in_file1_and_file2_values_file2,
                &c.key_both_in_file1_and_file2_values_file2_counter};
    only_[0] = {&n.key_only_in_file1_values, &c.key_only_in_file1_values_counter};
    only_[1] = {&n.key_only_in_file2_values, &c.key_only_in_file2_values_counter};
    inner_join_ = {&n.joined_key_both_in_file1_and_file2_values,
                   &c.joined_key_both_in_file1_and_file2_values_counter};
    left_join_ = {&n.joined_key_file1_leftjoin_values, &c.joined_key_file1_leftjoin_values_counter};
    join_format_.separator = state.input1.FS.output;
    join_format_.hint = state.option_is("--joinhint", "1");
    if (value_) {
      for (int file = 1; file <= 2; ++file) {
        const std::string& list = state.option("--value" + std::to_string(file));
        prepare_form(file, list, false, &value_form_[file - 1]);
      }
    }
    if (join_ || joinleft_) {
      std::string list2 = state.option("--join2");
      if (state.dif_join_seps && list2.find("fnames=") == std::string::npos) {
        list2 = build_list(list2, state.input2.headernf);
      }
      prepare_form(1, state.option("--join1"), true, &join_format_.sides[0]);
      prepare_form(2, list2, true, &join_format_.sides[1]);
    }
  }

  // --- what the walk tells ---

  void begin(ComparisonPath path) override {
    merge_path_ = path == ComparisonPath::kMerge;
    if (!merge_path_) return;
    // The intermediate files, looked up once (each appears with its first line).
    OutputFiles& o = state_.outputs;
    both_selection_[0] = &o.get(names_.debug_file1_merged_key_both_in_file1_and_file2);
    both_selection_[1] = &o.get(names_.debug_file2_merged_key_both_in_file1_and_file2);
    only_selection_[0] = &o.get(names_.debug_file1_merged_key_only_in_file1);
    only_selection_[1] = &o.get(names_.debug_file2_merged_key_only_in_file2);
    inner_pairs_ = &o.get(names_.debug_joined_key_both_in_file1_and_file2);
    left_pairs_ = &o.get(names_.debug_joined_key_file1_leftjoin);
  }
  bool wants_pairs() const override { return notes_.wants_pairs(); }

  // In memory the walk may go in parts side by side; their notes are taken in key order.
  std::unique_ptr<ComparisonHooks> part() override {
    if (merge_path_) return nullptr;
    marks_[0].make_room(state_.input1.fnr);
    marks_[1].make_room(state_.input2.fnr);
    return std::make_unique<WalkNotesPart>(
        WalkNotes({value_, join_, joinleft_, join_ofd_}, marks_, true));
  }
  void take_part(ComparisonHooks& part) override {
    const std::vector<JoinPair>& pairs = static_cast<WalkNotesPart&>(part).notes_.pairs;
    pairs_.insert(pairs_.end(), pairs.begin(), pairs.end());
  }

  void record_in_both(int file, std::string_view key, RecordRef record) override {
    if (!value_) return;
    if (!merge_path_) {
      notes_.record_in_both(file, record);
      return;
    }
    write_selection_line(*both_selection_[file - 1], &last_both_line_[file - 1], record, key);
  }

  void record_only_in(int file, std::string_view key, RecordRef record) override {
    if (!merge_path_) {
      notes_.record_only_in(file, record);
      return;
    }
    if (value_) {
      write_selection_line(*only_selection_[file - 1], nullptr, record, key);
    }
    if (joinleft_ && file == 1) {
      line_.clear();
      append_decimal(record.record_number, &line_);
      line_ += ',';
      append_decimal(record.offset, &line_);
      line_ += ",,\r\n";
      left_pairs_->write_raw(line_);
    }
  }

  void pair(std::string_view, RecordRef record1, RecordRef record2) override {
    if (!merge_path_) {
      notes_.pair(record1, record2);
      return;
    }
    if (!notes_.pair_counts(record1)) return;
    line_.clear();
    append_decimal(record1.record_number, &line_);
    line_ += ',';
    append_decimal(record1.offset, &line_);
    line_ += ',';
    append_decimal(record2.record_number, &line_);
    line_ += ',';
    append_decimal(record2.offset, &line_);
    line_ += "\r\n";
    if (join_) inner_pairs_->write_raw(line_);
    if (joinleft_) left_pairs_->write_raw(line_);
  }

  void key_done(std::string_view, KeyClass) override { notes_.key_done(); }

  void end() override {
    for (const std::string* name : {&names_.debug_file1_merged_key_both_in_file1_and_file2,
                                    &names_.debug_file2_merged_key_both_in_file1_and_file2,
                                    &names_.debug_file1_merged_key_only_in_file1,
                                    &names_.debug_file2_merged_key_only_in_file2,
                                    &names_.debug_joined_key_both_in_file1_and_file2,
                                    &names_.debug_joined_key_file1_leftjoin}) {
      state_.outputs.close(*name);
    }
  }

  // --- the value phase ---

  void write_files() override {
    if (merge_path_) {
      valuesmerge();
    } else {
      valuesevaluate();
    }
    close_results();
  }

 private:
  // Resolves the field list `list` of input `file` into `*form`.
  void prepare_form(int file, const std::string& list, bool join_list, RecordForm* form) {
    const InputFileState& input = state_.input(file);
    form->whole = list == "0";
    form->separator = input.FS.output;
    form->keep_text = input.csv;
    if (form->whole) {
      form->header = input.HEADERARGV;
      form->columns = input.headernf;
    } else {
      select_fields(state_, file, list, join_list, &form->selected);
      form->header = form->selected.header;
      form->columns = static_cast<int>(form->selected.fields.size());
    }
  }

  // A sort-key line of a selected record into an intermediate file; with `last` a line equal
  // to the one last written there is left out.
  void write_selection_line(OutputFile& file, std::string* last, RecordRef record,
                            std::string_view key) {
    line_.clear();
    append_sort_key_line(&line_, record.record_number, record.offset, key);
    if (last != nullptr) {
      if (*last == line_) return;
      last->assign(line_);
    }
    file.write_raw(line_);
  }

  // --- writing records ---

  // A value or join file for its next line: the first line opens it, after its header.
  // `value_file`: the input of a value file, 0 for a join file.
  OutputFile& opened(ResultOutput& output, int value_file) {
    if (output.out == nullptr) {
      output.out = &state_.outputs.get(*output.name);
      if (value_file == 0) {
        joinheaderprint(*output.name);
      } else if (state_.input(value_file).header_records != 0) {
        headerprint(state_, value_form_[value_file - 1].header, *output.name);
      }
    }
    return *output.out;
  }

  // The line of a record of input `file` in a value file.
  void format_value(int file, const RecordFetcher& input, std::string* line) const {
    const RecordForm& form = value_form_[file - 1];
    line->clear();
    if (form.whole) {
      line->append(input.raw());
    } else {
      append_selected_fields(form.selected, input.record(), input.raw(), line);
    }
  }

  // A record of input `file` into value file `output`.
  void write_value(int file, ResultOutput& output, const RecordFetcher& input) {
    format_value(file, input, &line_);
    opened(output, file).write_line(line_);
    if (count_) ++*output.counter;
  }

  // The header of a join file, before its first line.
  void joinheaderprint(const std::string& name) {
    std::string& done = state_.ALREADYPRINTED[name];
    if (!done.empty()) return;
    done.push_back('1');
    write_join_header(join_format_, state_.input1.header_records, state_.input2.header_records,
                      state_.outputs.get(name));
  }

  // The join line of R1 (in `input1`) and R2 (in `input2`), or without partner when `input2`
  // is null.
  void format_join(const char* hint, const RecordFetcher& input1, const RecordFetcher* input2,
                   std::string* line) const {
    line->clear();
    if (input2 != nullptr) {
      append_join_line(join_format_, hint, input1, *input2, line);
    } else {
      append_join_line_without_partner(join_format_, hint, input1, line);
    }
  }

  void write_join_line(ResultOutput& output, const char* hint, const RecordFetcher& input1,
                       const RecordFetcher* input2) {
    format_join(hint, input1, input2, &line_);
    opened(output, 0).write_line(line_);
    if (count_) ++*output.counter;
  }

  void write_pair_lines(const RecordFetcher& input1, const RecordFetcher& input2) {
    if (join_) write_join_line(inner_join_, "joined", input1, &input2);
    if (joinleft_) write_join_line(left_join_, "joined both", input1, &input2);
  }
  void write_left_line_without_partner(const RecordFetcher& input1) {
    write_join_line(left_join_, "joined left", input1, nullptr);
  }

  // --- in memory ---

  // The lines of file-1 record `input1` (the one just read in order): its value lines, and its
  // join lines with the partners from pairs_[*next_pair] on (fetched through `input2`). Each
  // line goes to emit(output, value file or 0, line).
  template <typename Emit>
  void file1_lines(const RecordFetcher& input1, RecordFetcher* input2, size_t* next_pair,
                   std::string* line, Emit&& emit) {
    uint64_t number = input1.record_number();
    uint8_t mark = marks_[0].get(number);
    if (value_ && (mark & kInBoth) != 0) {
      format_value(1, input1, line);
      emit(both_[0], 1, *line);
    }
    for (; *next_pair < pairs_.size() && pairs_[*next_pair].record1 == number; ++*next_pair) {
      // Partners lie anywhere in file 2: the ones a few pairs ahead are loaded meanwhile.
      if (*next_pair + kPrefetchDistance < pairs_.size()) {
        input2->prefetch(pairs_[*next_pair + kPrefetchDistance].offset2);
      }
      input2->read_at(pairs_[*next_pair].offset2);
      if (join_) {
        format_join("joined", input1, input2, line);
        emit(inner_join_, 0, *line);
      }
      if (joinleft_) {
        format_join("joined both", input1, input2, line);
        emit(left_join_, 0, *line);
      }
    }
    if ((mark & kOnlyInOwn) != 0) {
      if (value_) {
        format_value(1, input1, line);
        emit(only_[0], 1, *line);
      }
      if (joinleft_) {
        format_join("joined left", input1, nullptr, line);
        emit(left_join_, 0, *line);
      }
    }
  }

  // The value lines of file-2 record `input2` (the one just read in order).
  template <typename Emit>
  void file2_lines(const RecordFetcher& input2, std::string* line, Emit&& emit) {
    uint8_t mark = marks_[1].get(input2.record_number());
    if ((mark & kInBoth) != 0) {
      format_value(2, input2, line);
      emit(both_[1], 2, *line);
    }
    if ((mark & kOnlyInOwn) != 0) {
      format_value(2, input2, line);
      emit(only_[1], 2, *line);
    }
  }

  // Writes one line into its file at once.
  auto emit_now() {
    return [this](ResultOutput& output, int value_file, std::string_view line) {
      opened(output, value_file).write_line(line);
      if (count_) ++*output.counter;
    };
  }

  // The lines a part of an input's records makes aside, per result file.
  struct PartLines {
    std::string lines[6];
    uint64_t counts[6] = {};
    std::optional<RecordFetcher> input, partners;
    std::string line;
    size_t next_pair = 0;
  };
  size_t slot_of(const ResultOutput& output) const {
    const ResultOutput* outputs[] = {&both_[0], &both_[1],    &only_[0],
                                     &only_[1], &inner_join_, &left_join_};
    size_t slot = 0;
    while (outputs[slot] != &output) ++slot;
    return slot;
  }

  // Goes through the records of input `file` in parts side by side, one from each record start
  // its reading noted (about 256 KB apart); each part's lines are made aside and written in
  // the order of the parts, a round of parts being written while the next is made. `lines`
  // (file1_lines or file2_lines) makes a record's lines. False when the file was read record by
  // record (or too few readers can be opened): the caller goes through it in one pass.
  template <typename Lines>
  bool pass_side_by_side(int file, const RecordFetcher* partners, Lines&& lines) {
    const InputFileState& input = state_.input(file);
    const unsigned threads = worker_threads();
    const uint64_t headernumber = input.headernumber > 0 ? input.headernumber : 0;
    // Parts start at record starts behind the header records.
    std::vector<InputFileState::BlockStart> parts;
    for (const InputFileState::BlockStart& start : input.blocks_read) {
      if (parts.empty() || start.records_before >= headernumber) parts.push_back(start);
    }
    if (threads < 2 || parts.size() < 2 || parts[0].records_before != 0) return false;
    // Two rounds of parts are held: the one written and the one made.
    const size_t round = std::min<size_t>(threads, parts.size());
    std::vector<std::unique_ptr<PartLines>> slots;
    while (slots.size() < 2 * round) {
      auto slot = std::make_unique<PartLines>();
      try {
        slot->input.emplace(state_, file, RecordFetcher::Access::kInOrder);
        if (partners != nullptr) {
          if (partners->holds_whole_file()) {
            slot->partners.emplace(*partners, RecordFetcher::SameBytes());
          } else {
            slot->partners.emplace(state_, 2, RecordFetcher::Access::kByOffset);
          }
        }
      } catch (const HostFailure&) {
        break;  // no more descriptors or memory: fewer parts at a time
      }
      slots.push_back(std::move(slot));
    }
    const size_t per_round = slots.size() / 2;
    if (per_round < 2) return false;
    auto make_part = [&](size_t p, PartLines& part) {
      const uint64_t end = p + 1 < parts.size() ? parts[p + 1].records_before : UINT64_MAX;
      for (std::string& text : part.lines) text.clear();
      std::fill(std::begin(part.counts), std::end(part.counts), 0);
      part.input->start_in_order_at(parts[p].offset, parts[p].records_before);
      const uint64_t first_record = parts[p].records_before + 1;
      part.next_pair = static_cast<size_t>(
          std::lower_bound(pairs_.begin(), pairs_.end(), JoinPair{first_record, 0}) -
          pairs_.begin());
      auto emit_aside = [&](const ResultOutput& output, int, std::string_view line) {
        size_t slot = slot_of(output);
        append_line(&part.lines[slot], line);
        ++part.counts[slot];
      };
      // Header records are passed over: a part of header records alone reads on into the next
      // part, whose records it leaves.
      while (part.input->record_number() < end && part.input->next_data_record()) {
        if (part.input->record_number() > end) break;
        lines(part, emit_aside);
      }
    };
    ResultOutput* outputs[] = {&both_[0], &both_[1],    &only_[0],
                               &only_[1], &inner_join_, &left_join_};
    const int value_files[] = {1, 2, 1, 2, 0, 0};
    auto write_part = [&](const PartLines& part) {
      for (size_t slot = 0; slot < 6; ++slot) {
        if (part.counts[slot] == 0) continue;
        opened(*outputs[slot], value_files[slot]).write_raw(part.lines[slot]);
        if (count_) *outputs[slot]->counter += part.counts[slot];
      }
    };
    pieces_in_order(
        parts.size(), 2 * per_round, [&](size_t p, size_t slot) { make_part(p, *slots[slot]); },
        [&](size_t, size_t slot) { write_part(*slots[slot]); }, threads);
    return true;
  }

  // Orders the join pairs by file-1 record number, then file-2 offset, without repeats. Where
  // the record numbers are few beside the pairs they are counted out, else the pairs are
  // sorted. Counting goes in two steps, each on all threads: the pairs are dealt into ranges of
  // record numbers (every slice of the pairs counted, then placed), then each range is counted
  // out by record number, and a record's pairs are sorted by offset.
  void order_pairs() {
    uint64_t last_record = 0;
    for (const JoinPair& pair : pairs_) last_record = std::max(last_record, pair.record1);
    const size_t count = pairs_.size();
    if (count < 2 || last_record / 4 > count) {
      parallel_sort(pairs_.data(), count, std::less<JoinPair>());
    } else {
      const unsigned threads = worker_threads();
      const size_t slices = count < (size_t{1} << 16) ? 1 : threads;
      const size_t ranges = slices == 1 ? 1 : size_t{8} * threads;
      const uint64_t range_width = (last_record + 1 + ranges - 1) / ranges;
      auto slice_begin = [&](size_t s) { return count * s / slices; };
      auto range_of = [&](const JoinPair& pair) {
        return static_cast<size_t>(pair.record1 / range_width);
      };
      // place[s * ranges + r]: where slice s puts its next pair of range r.
      std::vector<size_t> place(slices * ranges, 0);
      parallel_for(slices, [&](size_t s) {
        for (size_t i = slice_begin(s); i < slice_begin(s + 1); ++i) {
          ++place[s * ranges + range_of(pairs_[i])];
        }
      });
      std::vector<size_t> range_start(ranges + 1, 0);
      size_t at = 0;
      for (size_t r = 0; r < ranges; ++r) {
        range_start[r] = at;
        for (size_t s = 0; s < slices; ++s) {
          size_t n = place[s * ranges + r];
          place[s * ranges + r] = at;
          at += n;
        }
      }
      range_start[ranges] = at;
      std::unique_ptr<JoinPair[]> dealt(new JoinPair[count]);
      parallel_for(slices, [&](size_t s) {
        for (size_t i = slice_begin(s); i < slice_begin(s + 1); ++i) {
          dealt[place[s * ranges + range_of(pairs_[i])]++] = pairs_[i];
        }
      });
      parallel_for(ranges, [&](size_t r) {
        const uint64_t first = r * range_width;
        const size_t begin = range_start[r], end = range_start[r + 1];
        if (begin == end) return;
        std::vector<size_t> next(
            static_cast<size_t>(std::min(range_width, last_record + 1 - first)) + 1, 0);
        for (size_t i = begin; i < end; ++i)
          ++next[static_cast<size_t>(dealt[i].record1 - first) + 1];
        for (size_t k = 1; k < next.size(); ++k) next[k] += next[k - 1];
        for (size_t i = begin; i < end; ++i) {
          pairs_[begin + next[static_cast<size_t>(dealt[i].record1 - first)]++] = dealt[i];
        }
        for (size_t b = begin, e; b < end; b = e) {
          e = b + 1;
          while (e < end && pairs_[e].record1 == pairs_[b].record1) ++e;
          if (e - b > 1) std::sort(pairs_.begin() + b, pairs_.begin() + e);
        }
      });
    }
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
  }

  void valuesevaluate() {
    order_pairs();

    bool file1_needed = pairs_.size() > 0 || marks_[0].any(kInBoth | kOnlyInOwn);
    if (file1_needed) {
      std::unique_ptr<RecordFetcher> input2;
      if (!pairs_.empty()) {
        input2 = std::make_unique<RecordFetcher>(state_, 2, RecordFetcher::Access::kByOffset);
      }
      bool done = pass_side_by_side(1, input2.get(), [&](PartLines& part, auto& emit) {
        file1_lines(*part.input, part.partners ? &*part.partners : nullptr, &part.next_pair,
                    &part.line, emit);
      });
      if (!done) {
        RecordFetcher input1(state_, 1, RecordFetcher::Access::kInOrder);
        size_t next_pair = 0;
        while (input1.next_data_record()) {
          file1_lines(input1, input2.get(), &next_pair, &line_, emit_now());
        }
      }
    }
    if (value_ && marks_[1].any(kInBoth | kOnlyInOwn)) {
      bool done = pass_side_by_side(2, nullptr, [&](PartLines& part, auto& emit) {
        file2_lines(*part.input, &part.line, emit);
      });
      if (!done) {
        RecordFetcher input2(state_, 2, RecordFetcher::Access::kInOrder);
        while (input2.next_data_record()) file2_lines(input2, &line_, emit_now());
      }
    }
  }

  // --- merge path ---

  // Orders the lines of intermediate file `selection` into `list` through the chunks of stem
  // `stem_number`: by record number of input `file`, or for join pairs (`pairs`) by file-1
  // record number, then file-2 record number.
  void order_list(const std::string& selection, int stem_number, const std::string& list, int file,
                  bool pairs) {
    RecordOrder order;
    order.pairs = pairs;
    order.width = file == 1 ? state_.sort.argv1width : state_.sort.argv2width;
    order.partner_width = state_.sort.argv2width;
    order.budget = state_.sort.maxbuffer;
    order.keep_chunks = state_.debug == 2;
    // The counter is seen by the clean-up.
    order_selection(selection, order, state_.sort.mergefname[stem_number],
                    state_.sort.filecounter[stem_number], list);
  }

  // Reads the ordered list `list` and calls `each(line)` for every line.
  template <typename Each>
  static void for_each_listed(const std::string& list, Each each) {
    if (!host::file_exists(list)) return;
    SortKeyLineReader reader;
    if (!reader.open(list)) {
      throw HostFailure("cannot open " + list + " for reading: " + host::last_error_text());
    }
    SortKeyLine line;
    while (reader.next(&line)) each(line);
    reader.close();
  }

  void write_value_list(int file, const std::string& selection, int stem, const std::string& list,
                        ResultOutput& output) {
    order_list(selection, stem, list, file, false);
    std::unique_ptr<RecordFetcher> input;
    for_each_listed(list, [&](const SortKeyLine& line) {
      if (!input) {
        input = std::make_unique<RecordFetcher>(state_, file, RecordFetcher::Access::kByOffset);
      }
      input->read_at(line.offset);
      write_value(file, output, *input);
    });
  }

  void write_join_list(const std::string& selection, int stem, const std::string& list, bool left) {
    order_list(selection, stem, list, 1, true);
    std::unique_ptr<RecordFetcher> input1, input2;
    for_each_listed(list, [&](const SortKeyLine& line) {
      if (!input1) {
        input1 = std::make_unique<RecordFetcher>(state_, 1, RecordFetcher::Access::kByOffset);
        input2 = std::make_unique<RecordFetcher>(state_, 2, RecordFetcher::Access::kByOffset);
      }
      input1->read_at(line.offset);
      uint64_t offset2 = 0;
      if (!pair_partner_offset(line.key, &offset2)) {
        write_left_line_without_partner(*input1);
        return;
      }
      input2->read_at(offset2);
      if (left) {
        write_join_line(left_join_, "joined both", *input1, input2.get());
      } else {
        write_join_line(inner_join_, "joined", *input1, input2.get());
      }
    });
  }

  void valuesmerge() {
    if (value_) {
      const ResultNames& n = names_;
      // Both-file 1, both-file 2, only-file 1, only-file 2, each with its stem and lists.
      const struct {
        int file;
        const std::string& selection;
        int stem;
        const std::string& list;
        ResultOutput& output;
      } categories[] = {
          {1, n.debug_file1_merged_key_both_in_file1_and_file2, 3,
           n.debug_file1_merged_key_both_in_file1_and_file2_values, both_[0]},
          {2, n.debug_file2_merged_key_both_in_file1_and_file2, 4,
           n.debug_file2_merged_key_both_in_file1_and_file2_values, both_[1]},
          {1, n.debug_file1_merged_key_only_in_file1, 5,
           n.debug_file1_merged_key_only_in_file1_values, only_[0]},
          {2, n.debug_file2_merged_key_only_in_file2, 6,
           n.debug_file2_merged_key_only_in_file2_values, only_[1]},
      };
      for (const auto& c : categories) {
        write_value_list(c.file, c.selection, c.stem, c.list, c.output);
      }
    }
    if (join_) {
      write_join_list(names_.debug_joined_key_both_in_file1_and_file2, 7,
                      names_.debug_joined_key_both_in_file1_and_file2_values, false);
    }
    if (joinleft_) {
      write_join_list(names_.debug_joined_key_file1_leftjoin, 8,
                      names_.debug_joined_key_file1_leftjoin_values, true);
    }
  }

  void close_results() {
    for (const ResultOutput* output :
         {&both_[0], &both_[1], &only_[0], &only_[1], &inner_join_, &left_join_}) {
      if (output->out != nullptr) output->out->close();
    }
  }

  RunState& state_;
  const ResultNames& names_;
  const bool value_, join_, joinleft_, join_ofd_, count_;
  RecordForm value_form_[2];
  JoinLineFormat join_format_;
  ResultOutput both_[2], only_[2], inner_join_, left_join_;

  bool merge_path_ = false;
  RecordMarks marks_[2];
  WalkNotes notes_;
  std::vector<JoinPair>& pairs_ = notes_.pairs;  // in memory: the join pairs noted
  std::string last_both_line_[2];
  // The intermediate files of the merge path.
  OutputFile* both_selection_[2] = {};
  OutputFile* only_selection_[2] = {};
  OutputFile* inner_pairs_ = nullptr;
  OutputFile* left_pairs_ = nullptr;
  std::string line_;
};

}  // namespace

std::unique_ptr<ValueJoinFiles> prepare_value_files(RunState& state) {
  if (!state.option_is("--value", "1") && !state.option_is("--join", "1") &&
      !state.option_is("--joinleft", "1")) {
    return nullptr;
  }
  return std::make_unique<ValueJoinWriter>(state);
}

void write_value_files(RunState& state, ValueJoinFiles* files) {
  if (state.sort.do_merge && state.debug == 2) {
    state.out().write_line("Executing valuesmerge...");
  }
  if (files != nullptr) files->write_files();
}

}  // namespace morvane
