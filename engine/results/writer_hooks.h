// The writers plugged into one comparison walk, called in the order they were added.
#pragma once

#include <memory>
#include <vector>

#include "engine/results/comparison_hooks.h"

namespace morvane {

class WriterHooks : public ComparisonHooks {
 public:
  // Adds `writer` (not owned; a null writer is left out).
  void add(ComparisonHooks* writer) {
    // The loops below call through each pointer unchecked, so null must be kept out here.
    if (writer != nullptr) writers_.push_back(writer);
  }

  void begin(ComparisonPath path) override {
    for (ComparisonHooks* w : writers_) w->begin(path);
  }
  // A part has a part of every writer; none when one of them has none.
  std::unique_ptr<ComparisonHooks> part() override {
    auto part = std::make_unique<WriterHooks>();
    for (ComparisonHooks* w : writers_) {
      std::unique_ptr<ComparisonHooks> writer_part = w->part();
      if (!writer_part) return nullptr;
      part->add(writer_part.get());
      part->owned_.push_back(std::move(writer_part));
    }
    return part;
  }
  void take_part(ComparisonHooks& part) override {
    auto& parts = static_cast<WriterHooks&>(part).owned_;
    for (size_t i = 0; i < writers_.size(); ++i) writers_[i]->take_part(*parts[i]);
  }
  bool wants_pairs() const override {
    for (const ComparisonHooks* w : writers_) {
      if (w->wants_pairs()) return true;
    }
    return false;
  }
  void record_in_both(int file, std::string_view key, RecordRef record) override {
    for (ComparisonHooks* w : writers_) w->record_in_both(file, key, record);
  }
  void pair(std::string_view key, RecordRef record1, RecordRef record2) override {
    for (ComparisonHooks* w : writers_) {
      if (w->wants_pairs()) w->pair(key, record1, record2);
    }
  }
  void record_only_in(int file, std::string_view key, RecordRef record) override {
    for (ComparisonHooks* w : writers_) w->record_only_in(file, key, record);
  }
  void key_done(std::string_view key, KeyClass key_class) override {
    for (ComparisonHooks* w : writers_) w->key_done(key, key_class);
  }
  void end() override {
    for (ComparisonHooks* w : writers_) w->end();
  }

 private:
  std::vector<ComparisonHooks*> writers_;
  std::vector<std::unique_ptr<ComparisonHooks>> owned_;  // a part's parts of the writers
};

}  // namespace morvane
