/*
 * Yields sorted (key, record) entries one at a time, from one merged file or from several sorted
 * inputs merged while they are read. In the merge, each input holds its next entry, choose()
 * points current_ at the smallest, and advance() refills just that input before choosing again.
 * For reading in parts, MergeInputs::open() comes first, sample() and not_below() give keys and
 * cut positions, and a stream built on those inputs has no entry until restrict() sets its limits.
 */
#include "engine/results/key_streams.h"

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/text_order.h"

namespace morvane {

MergedFileKeyStream::MergedFileKeyStream(const std::string& path, bool may_be_missing) {
  if (!reader_.open(path)) {
    // Returning here leaves has_ false, so the stream is empty; a file that exists but cannot be
    // opened still throws.
    if (may_be_missing && !host::file_exists(path)) return;
    throw HostFailure("cannot open " + path + ": " + host::last_error_text());
  }
  has_ = reader_.next(&line_);
}

void MergedFileKeyStream::advance() {
  uint64_t previous_record = line_.record_number;
  // Copied because the next read replaces line_. From (a,3), (a,3), (a,5), one advance goes from
  // the first entry to (a,5).
  previous_key_.assign(line_.key);
  do {
    has_ = reader_.next(&line_);
  } while (has_ && line_.record_number == previous_record && line_.key == previous_key_);
}

void MergedFileKeyStream::reset(Mark mark) {
  reader_.seek(mark);
  has_ = reader_.next(&line_);
}

void MergingKeyStream::Input::take() {
  if (reader) {
    // The position is tested before reading, so a line starting exactly at `end` is left to the
    // next part.
    held = reader->position() < end && reader->next(&line);
    if (held) {
      key = line.key;
      record_number = line.record_number;
      offset = line.offset;
    }
    return;
  }
  held = entry < index->size() && entry < end;
  if (held) {
    key = index->key(entry);
    record_number = index->record_number(entry);
    offset = index->offset(entry);
  }
}

void MergingKeyStream::Input::go_to(uint64_t position) {
  if (reader) {
    reader->seek(position);
  } else {
    entry = static_cast<size_t>(position);
  }
  take();
}

MergingKeyStream::MergingKeyStream(const std::vector<std::string>& files, const KeyIndex* held,
                                   size_t held_slot) {
  // Mark has fixed arrays of kMaxInputs slots, one for each input.
  if (files.size() + (held != nullptr ? 1 : 0) > kMaxInputs) {
    throw HostFailure("too many files to merge");
  }
  // `slot` counts inputs and `file` counts files: two files with held_slot 1 give file, index,
  // file. A held_slot above the number of files is not reached, and the index would be left out.
  for (size_t slot = 0, file = 0; file < files.size() || (held != nullptr && slot == held_slot);
       ++slot) {
    auto input = std::make_unique<Input>();
    if (held != nullptr && slot == held_slot) {
      input->index = held;
    } else {
      input->reader = std::make_unique<SortKeyLineReader>();
      if (!input->reader->open(files[file])) {
        throw HostFailure("cannot open " + files[file] + ": " + host::last_error_text());
      }
      ++file;
    }
    input->take();
    inputs_.push_back(std::move(input));
  }
  choose();
}

namespace {
// The buffer of a reader of a part of a chunk file: many are open at once.
constexpr size_t kPartReadBytes = size_t{64} << 10;
// The buffer of a reader that looks for the cuts: it reads a line here and there.
constexpr size_t kProbeReadBytes = size_t{4} << 10;
}  // namespace

MergingKeyStream::MergingKeyStream(const MergeInputs& inputs) {
  for (const MergeInputs::Input& from : inputs.inputs_) {
    auto input = std::make_unique<Input>();
    if (from.index == nullptr) {
      input->reader = std::make_unique<SortKeyLineReader>();
      input->reader->set_block_size(kPartReadBytes);
      if (!input->reader->open(from.path)) {
        throw HostFailure("cannot open " + from.path + ": " + host::last_error_text());
      }
    } else {
      input->index = from.index;
    }
    // Nothing is taken yet, as the part to read is not known.
    inputs_.push_back(std::move(input));
  }
}

void MergingKeyStream::restrict(const std::vector<uint64_t>& begin,
                                const std::vector<uint64_t>& end) {
  for (size_t i = 0; i < inputs_.size(); ++i) {
    // The limit must be set before go_to(), whose take() checks it.
    inputs_[i]->end = end[i];
    inputs_[i]->go_to(begin[i]);
  }
  choose();
}

bool MergeInputs::open(const std::vector<std::string>& files, const KeyIndex* held,
                       size_t held_slot) {
  inputs_.clear();
  for (size_t slot = 0, file = 0; file < files.size() || (held != nullptr && slot == held_slot);
       ++slot) {
    Input input;
    if (held != nullptr && slot == held_slot) {
      input.index = held;
    } else {
      input.path = files[file++];
      input.probe = std::make_unique<SortKeyLineReader>();
      input.probe->set_block_size(kProbeReadBytes);
      if (!input.probe->open(input.path)) {
        inputs_.clear();
        return false;
      }
    }
    inputs_.push_back(std::move(input));
  }
  return true;
}

// The key is good until the next call, which reuses line_. The probe is left behind the line read,
// which not_below() uses as the next line start.
std::string_view MergeInputs::key_from(Input& input, uint64_t offset, uint64_t* start) {
  *start = input.probe->seek_line_from(offset);
  if (!input.probe->next(&line_)) return std::string_view();
  return line_.key;
}

void MergeInputs::sample(size_t count, std::vector<std::string>* keys) {
  for (Input& input : inputs_) {
    if (input.index != nullptr) {
      if (input.index->empty()) continue;
      for (size_t p = 1; p < count; ++p) {
        // With 100 entries and a count of 4 these are entries 25, 50 and 75; a small index can
        // give the same key repeatedly.
        keys->emplace_back(input.index->key(input.index->size() * p / count));
      }
      continue;
    }
    const uint64_t size = input.probe->file_size();
    for (size_t p = 1; p < count; ++p) {
      uint64_t start = 0;
      std::string_view key = key_from(input, size * p / count, &start);
      if (start < size) keys->emplace_back(key);
    }
  }
}

// Keys equal to `key` fall behind the cut in every input, so a run of equal keys stays in one
// part.
std::vector<uint64_t> MergeInputs::not_below(std::string_view key) {
  std::vector<uint64_t> positions;
  for (Input& input : inputs_) {
    if (input.index != nullptr) {
      positions.push_back(input.index->first_not_below(key));
      continue;
    }
    // The first line not below lies in [low, high]; both are line starts (or the end).
    uint64_t low = 0, high = input.probe->file_size();
    while (low < high) {
      uint64_t start = 0;
      // The middle may fall inside a line, so the line tested is the next to start. With lines a,
      // c, e at 0, 10, 20 and size 30, a search for c tests offset 15, reads e and lowers high to
      // 20.
      std::string_view middle_key = key_from(input, low + (high - low) / 2, &start);
      if (start >= high) {
        // No line starts in the upper half: the lines left are looked at in turn.
        while (low < high && byte_order_compare(key_from(input, low, &start), key) < 0) {
          low = input.probe->position();
        }
        break;
      }
      if (byte_order_compare(middle_key, key) < 0) {
        low = input.probe->position();  // behind the line read
      } else {
        high = start;
      }
    }
    // After the break, low is either at a line not below `key` or has reached high.
    positions.push_back(std::min(low, high));
  }
  return positions;
}

std::vector<uint64_t> MergeInputs::ends() const {
  std::vector<uint64_t> ends;
  for (const Input& input : inputs_) {
    ends.push_back(input.index != nullptr ? input.index->size() : input.probe->file_size());
  }
  return ends;
}

void MergingKeyStream::choose() {
  current_ = nullptr;
  for (auto& input : inputs_) {
    if (!input->held) continue;
    if (current_ == nullptr) {
      current_ = input.get();
      continue;
    }
    int c = byte_order_compare(input->key, current_->key);
    // Strict comparisons keep the earlier input on a full tie.
    if (c < 0 || (c == 0 && input->record_number < current_->record_number)) {
      current_ = input.get();
    }
  }
}

// Needs has(). A repeat of the entry may come from another input, so choose() runs before each
// comparison.
void MergingKeyStream::advance() {
  uint64_t previous_record = current_->record_number;
  previous_key_.assign(current_->key);
  do {
    // Only index inputs read by `entry`; for a file the count has no effect.
    ++current_->entry;
    current_->take();
    choose();
  } while (current_ != nullptr && current_->record_number == previous_record &&
           current_->key == previous_key_);
}

MergingKeyStream::Mark MergingKeyStream::mark() const {
  Mark mark{};
  for (size_t i = 0; i < inputs_.size(); ++i) {
    mark.held[i] = inputs_[i]->held;
    // This is the start of the entry already held, not of the one to read next.
    mark.positions[i] = inputs_[i]->position();
  }
  return mark;
}

void MergingKeyStream::reset(const Mark& mark) {
  for (size_t i = 0; i < inputs_.size(); ++i) {
    Input& input = *inputs_[i];
    input.held = mark.held[i];
    // An input that had run out at the mark stays so, while one that ran out since is read again.
    // Limits are not part of the mark, so it belongs to the restrict() in force when it was made.
    if (input.held) input.go_to(mark.positions[i]);
  }
  choose();
}

}  // namespace morvane
