// The writers plugged into one comparison walk, called in the order they were added.
#pragma once

#include <vector>

#include "engine/results/comparison_hooks.h"

namespace morvane {

class WriterHooks : public ComparisonHooks {
 public:
  // Adds `writer` (not owned; a null writer is left out).
  void add(ComparisonHooks* writer) {
    if (writer != nullptr) writers_.push_back(writer);
  }

  void begin(ComparisonPath path) override {
    for (ComparisonHooks* w : writers_) w->begin(path);
  }
  bool idle() const override { return writers_.empty(); }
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
};

}  // namespace morvane
