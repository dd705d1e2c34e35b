#include "engine/results/key_streams.h"

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/text_order.h"

namespace morvane {

MergedFileKeyStream::MergedFileKeyStream(const std::string& path, bool may_be_missing) {
  if (!reader_.open(path)) {
    if (may_be_missing && !host::file_exists(path)) return;
    throw HostFailure("cannot open " + path + ": " + host::last_error_text());
  }
  has_ = reader_.next(&line_);
}

void MergedFileKeyStream::advance() {
  uint64_t previous_record = line_.record_number;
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
  if (files.size() + (held != nullptr ? 1 : 0) > kMaxInputs) {
    throw HostFailure("too many files to merge");
  }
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

MergingKeyStream::MergingKeyStream(const MergeInputs& inputs) {
  for (const MergeInputs::Input& from : inputs.inputs_) {
    auto input = std::make_unique<Input>();
    if (from.file) {
      input->reader = std::make_unique<SortKeyLineReader>();
      input->reader->view_whole_file_of(*from.file);
    } else {
      input->index = from.index;
    }
    inputs_.push_back(std::move(input));
  }
}

void MergingKeyStream::restrict(const std::vector<uint64_t>& begin,
                                const std::vector<uint64_t>& end) {
  for (size_t i = 0; i < inputs_.size(); ++i) {
    inputs_[i]->end = end[i];
    inputs_[i]->go_to(begin[i]);
  }
  choose();
}

bool MergeInputs::hold(const std::vector<std::string>& files, const KeyIndex* held,
                       size_t held_slot) {
  inputs_.clear();
  for (size_t slot = 0, file = 0; file < files.size() || (held != nullptr && slot == held_slot);
       ++slot) {
    Input input;
    if (held != nullptr && slot == held_slot) {
      input.index = held;
    } else {
      input.file = std::make_unique<SortKeyLineReader>();
      if (!input.file->open(files[file]) || !input.file->hold_whole_file()) {
        inputs_.clear();
        return false;
      }
      ++file;
    }
    inputs_.push_back(std::move(input));
  }
  return true;
}

uint64_t MergeInputs::line_start_from(std::string_view bytes, uint64_t offset) {
  if (offset == 0) return 0;
  // A line starts behind CR LF (which never occurs inside a line).
  size_t found = bytes.find("\r\n", offset >= 2 ? offset - 2 : 0);
  return found == std::string_view::npos ? bytes.size() : found + 2;
}

namespace {

// The key of the line that starts at `start` in `bytes` (the views may point into `*line`).
std::string_view key_of_line(std::string_view bytes, uint64_t start, SortKeyLine* line) {
  size_t end = bytes.find("\r\n", start);
  end = end == std::string_view::npos ? bytes.size() : end + 2;
  if (!parse_sort_key_line(bytes.substr(start, end - start), line)) {
    throw HostFailure("damaged line in a chunk file at offset " + std::to_string(start));
  }
  return line->key;
}

}  // namespace

void MergeInputs::sample(size_t count, std::vector<std::string>* keys) const {
  SortKeyLine line;
  for (const Input& input : inputs_) {
    if (input.index != nullptr) {
      if (input.index->empty()) continue;
      for (size_t p = 1; p < count; ++p) {
        keys->emplace_back(input.index->key(input.index->size() * p / count));
      }
      continue;
    }
    std::string_view bytes = input.file->whole_file();
    for (size_t p = 1; p < count; ++p) {
      uint64_t start = line_start_from(bytes, bytes.size() * p / count);
      if (start < bytes.size()) keys->emplace_back(key_of_line(bytes, start, &line));
    }
  }
}

std::vector<uint64_t> MergeInputs::not_below(std::string_view key) const {
  std::vector<uint64_t> positions;
  SortKeyLine line;
  for (const Input& input : inputs_) {
    if (input.index != nullptr) {
      size_t low = 0, high = input.index->size();
      while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (byte_order_compare(input.index->key(middle), key) < 0) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      positions.push_back(low);
      continue;
    }
    // The first line not below lies in [low, high]; both are line starts (or the end).
    std::string_view bytes = input.file->whole_file();
    uint64_t low = 0, high = bytes.size();
    while (low < high) {
      uint64_t start = line_start_from(bytes, low + (high - low) / 2);
      if (start >= high) {
        // No line starts in the upper half: the lines left are looked at in turn.
        while (low < high && byte_order_compare(key_of_line(bytes, low, &line), key) < 0) {
          low = line_start_from(bytes, low + 1);
        }
        break;
      }
      if (byte_order_compare(key_of_line(bytes, start, &line), key) < 0) {
        low = line_start_from(bytes, start + 1);
      } else {
        high = start;
      }
    }
    positions.push_back(std::min(low, high));
  }
  return positions;
}

std::vector<uint64_t> MergeInputs::ends() const {
  std::vector<uint64_t> ends;
  for (const Input& input : inputs_) {
    ends.push_back(input.index != nullptr ? input.index->size() : input.file->whole_file().size());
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
    if (c < 0 || (c == 0 && input->record_number < current_->record_number)) {
      current_ = input.get();
    }
  }
}

void MergingKeyStream::advance() {
  uint64_t previous_record = current_->record_number;
  previous_key_.assign(current_->key);
  do {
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
    mark.positions[i] = inputs_[i]->position();
  }
  return mark;
}

void MergingKeyStream::reset(const Mark& mark) {
  for (size_t i = 0; i < inputs_.size(); ++i) {
    Input& input = *inputs_[i];
    input.held = mark.held[i];
    if (input.held) input.go_to(mark.positions[i]);
  }
  choose();
}

}  // namespace morvane
