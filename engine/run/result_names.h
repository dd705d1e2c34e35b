// The fixed names of the result, debug and intermediate files and the counters of result
// lines. Set once at start; the value and join names take their extension from the input file
// names after option parsing.
#pragma once

#include <cstdint>
#include <string>

namespace morvane {

// Holds the names of a run's outputs as plain strings and, in a second struct, a line count for
// each result file. RunState keeps both structs by value, so a new run state starts with these
// default names and with zero counts, and phases that share the state see each other's changes.
// Only naming links the two structs: a counter is called after its name member plus "_counter", so
// a new counted result file needs an entry in both. The wildcard and debug names have no counter.
// The names carry no directory part.
struct ResultNames {
  // Key files.
  std::string key_both_in_file1_and_file2 = "file1_and_file2.txt";
  // The text drops the member's "key_" prefix, while the two duplicates names below keep it, so a
  // name on disk cannot be worked out from its member.
  std::string key_only_in_file1 = "only_in_file1.txt";
  std::string key_only_in_file2 = "only_in_file2.txt";
  std::string key_file1_duplicates = "key_file1_duplicates.txt";
  std::string key_file2_duplicates = "key_file2_duplicates.txt";
  // Value and join files, each with its wildcard twin (fixed part, ".*").
  std::string key_both_in_file1_and_file2_values_file1 = "file1_and_file2_values_file1.txt";
  std::string key_both_in_file1_and_file2_values_file2 = "file1_and_file2_values_file2.txt";
  // The ".txt" here is only the default ending; code that needs the current name must read the
  // member and not repeat the literal.
  std::string key_only_in_file1_values = "only_in_file1_values.txt";
  std::string key_only_in_file2_values = "only_in_file2_values.txt";
  std::string joined_key_both_in_file1_and_file2_values =
      "joined_key_both_in_file1_and_file2_values.txt";
  std::string joined_key_file1_leftjoin_values = "joined_key_file1_leftjoin_values.txt";
  // The part before ".*" must stay equal to the default name above without its ".txt". Nothing in
  // the struct ties the two strings together, so renaming one means editing the other.
  std::string key_both_in_file1_and_file2_values_file1_files = "file1_and_file2_values_file1.*";
  std::string key_both_in_file1_and_file2_values_file2_files = "file1_and_file2_values_file2.*";
  // As a file pattern this matches only_in_file1_values.txt and only_in_file1_values.csv alike,
  // whatever the extension became, but not only_in_file1.txt, because "_values." must follow the
  // stem.
  std::string key_only_in_file1_values_files = "only_in_file1_values.*";
  std::string key_only_in_file2_values_files = "only_in_file2_values.*";
  std::string joined_key_both_in_file1_and_file2_values_files =
      "joined_key_both_in_file1_and_file2_values.*";
  std::string joined_key_file1_leftjoin_values_files = "joined_key_file1_leftjoin_values.*";
  // Difference files.
  std::string diff_values_file = "differences_values.txt";
  std::string diff_fields_file = "differences_fields.txt";
  std::string diff_file1 = "differences_file1.txt";
  std::string diff_file2 = "differences_file2.txt";
  // Debug files.
  std::string debug_key_file1 = "debug_key_file1.txt";
  // The "debug_" prefix keeps these names apart from the result files and outside the wildcard
  // patterns above, which start with other text.
  std::string debug_key_file1_original = "debug_key_file1_original.txt";
  std::string debug_key_file1_adjusted = "debug_key_file1_adjusted.txt";
  std::string debug_key_file1_skipped = "debug_key_file1_skipped.txt";
  std::string debug_values_file1_skipped = "debug_values_file1_skipped.txt";
  std::string debug_file1_unique_keys = "debug_file1_unique_keys.txt";
  std::string debug_key_file2 = "debug_key_file2.txt";
  std::string debug_key_file2_original = "debug_key_file2_original.txt";
  std::string debug_key_file2_adjusted = "debug_key_file2_adjusted.txt";
  std::string debug_key_file2_skipped = "debug_key_file2_skipped.txt";
  std::string debug_values_file2_skipped = "debug_values_file2_skipped.txt";
  std::string debug_file2_unique_keys = "debug_file2_unique_keys.txt";
  std::string debug_file1_or_file2 = "debug_file1_or_file2.txt";
  std::string debug_file1_xor_file2 = "debug_file1_xor_file2.txt";
  std::string debug_file1_merged = "debug_file1_merged.txt";
  std::string debug_file2_merged = "debug_file2_merged.txt";
  std::string debug_file1_merged_key_both_in_file1_and_file2 =
      "debug_file1_merged_file1_and_file2.txt";
  std::string debug_file2_merged_key_both_in_file1_and_file2 =
      "debug_file2_merged_file1_and_file2.txt";
  // The text shortens "key_only_in_file1" to "only_file1", unlike the result file's
  // "only_in_file1".
  std::string debug_file1_merged_key_only_in_file1 = "debug_file1_merged_only_file1.txt";
  std::string debug_file2_merged_key_only_in_file2 = "debug_file2_merged_only_file2.txt";
  std::string debug_file1_merged_key_both_in_file1_and_file2_values =
      "debug_file1_merged_file1_and_file2_values.txt";
  std::string debug_file2_merged_key_both_in_file1_and_file2_values =
      "debug_file2_merged_file1_and_file2_values.txt";
  std::string debug_file1_merged_key_only_in_file1_values =
      "debug_file1_merged_only_file1_values.txt";
  std::string debug_file2_merged_key_only_in_file2_values =
      "debug_file2_merged_only_file2_values.txt";
  // Here the text keeps the member's full wording, "key_both_in" included, where the merged names
  // above shorten it to "file1_and_file2".
  std::string debug_joined_key_both_in_file1_and_file2 =
      "debug_joined_key_both_in_file1_and_file2.txt";
  std::string debug_joined_key_both_in_file1_and_file2_values =
      "debug_joined_key_both_in_file1_and_file2_values.txt";
  std::string debug_joined_key_file1_leftjoin = "debug_joined_key_file1_leftjoin.txt";
  std::string debug_joined_key_file1_leftjoin_values = "debug_joined_key_file1_leftjoin_values.txt";
};

// Lines written per result file; counted when --count is on.
struct ResultCounters {
  // The zero initialisers matter: without them a default-initialised struct would start counting
  // from indeterminate values.
  uint64_t key_both_in_file1_and_file2_counter = 0;
  uint64_t key_only_in_file1_counter = 0;
  uint64_t key_only_in_file2_counter = 0;
  uint64_t key_file1_duplicates_counter = 0;
  uint64_t key_file2_duplicates_counter = 0;
  uint64_t key_both_in_file1_and_file2_values_file1_counter = 0;
  uint64_t key_both_in_file1_and_file2_values_file2_counter = 0;
  uint64_t key_only_in_file1_values_counter = 0;
  uint64_t key_only_in_file2_values_counter = 0;
  uint64_t joined_key_both_in_file1_and_file2_values_counter = 0;
  uint64_t joined_key_file1_leftjoin_values_counter = 0;
  // Pairs with diff_values_file, whose own name already ends in "_file"; the suffix rule is the
  // same as for the other counters.
  uint64_t diff_values_file_counter = 0;
  uint64_t diff_fields_file_counter = 0;
  uint64_t diff_file1_counter = 0;
  uint64_t diff_file2_counter = 0;
};

}  // namespace morvane
