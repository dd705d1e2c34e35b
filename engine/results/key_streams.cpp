/*
 * Feeds the comparison walk sorted keys from one merged file, or from several sorted inputs merged
 * as they are read. Each stream holds one entry ahead, so a constructor ends with the first entry
 * loaded. In the merging stream every step refills the input just used and then chooses the
 * smallest held entry again, and marks record all inputs together.
 */
#include "engine/results/key_streams.h"

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/text_order.h"

namespace morvane {

MergedFileKeyStream::MergedFileKeyStream(const std::string& path, bool may_be_missing) {
  if (!reader_.open(path)) {
    // Returning here leaves has_ false, an empty stream; a file that exists but cannot be opened
    // still fails.
    if (may_be_missing && !host::file_exists(path)) return;
    throw HostFailure("cannot open " + path + ": " + host::last_error_text());
  }
  has_ = reader_.next(&line_);
}

void MergedFileKeyStream::advance() {
  uint64_t previous_record = line_.record_number;
  // The key is copied because next() refills line_ while the loop still compares with it.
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
    held = reader->next(&line);
    if (held) {
      key = line.key;
      record_number = line.record_number;
      offset = line.offset;
    }
    return;
  }
  held = entry < index->size();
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
  // With files A, B and held_slot 1 the inputs become A, index, B. held_slot must not exceed
  // files.size(), or the loop ends before reaching it.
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

void MergingKeyStream::choose() {
  current_ = nullptr;
  for (auto& input : inputs_) {
    if (!input->held) continue;
    if (current_ == nullptr) {
      current_ = input.get();
      continue;
    }
    int c = byte_order_compare(input->key, current_->key);
    // The strict comparisons let the earlier input keep a tie.
    if (c < 0 || (c == 0 && input->record_number < current_->record_number)) {
      current_ = input.get();
    }
  }
}

void MergingKeyStream::advance() {
  uint64_t previous_record = current_->record_number;
  previous_key_.assign(current_->key);
  // Repeats may sit in different inputs: if inputs 0 and 1 both hold key k of record 4, refilling
  // input 0 makes input 1 current, and its copy is passed over too.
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
    // An input that ran out after the mark becomes held again; one already exhausted at the mark
    // is not repositioned.
    input.held = mark.held[i];
    if (input.held) input.go_to(mark.positions[i]);
  }
  choose();
}

}  // namespace morvane
