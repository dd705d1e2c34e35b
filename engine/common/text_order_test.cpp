#include "engine/common/text_order.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace morvane {
namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

struct OrderCase {
  std::string a, b;
  int expected;  // sign of compare(a, b)
};

TEST(ByteOrder, Cases) {
  const OrderCase cases[] = {
      {"B", "a", -1},    {"file10", "file9", -1}, {"ab", "abc", -1},
      {"z", "\x80", -1}, {"\x7f", "\xff", -1},    {"", "", 0},
      {"", "a", -1},     {"abc", "abc", 0},       {std::string("a\0b", 3), "a", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(byte_order_compare(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(byte_order_compare(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(NaturalOrder, Cases) {
  const OrderCase cases[] = {
      {"file9", "file10", -1},
      {"9", "10", -1},
      {"B", "a", -1},  // case-sensitive
      {"abc", "abc", 0},
      {"", "", 0},
      {"", "0", -1},
      {"7", "007", -1},  // more leading zeros later
      {"07", "7", 1},
      {"0", "00", -1},
      {"1.25", "1.5", -1},  // after the integer part, character by character
      {"1,25", "1,5", -1},
      {"1.5", "1.50", -1},
      {"1", "1.", -1},
      {"1.", "1.0", -1},
      {"2", "1.9", 1},
      {".5", "1", -1},
      {"0", ".5", -1},
      {"-10", "-5", -1},      // a minus sign at the start makes the run negative
      {"a -10", "a -5", -1},  // and after a blank
      {"a\t-10", "a\t-5", -1},
      {"-1.5", "-1.25", -1},
      {"x-10", "x-5", 1},  // a minus after a letter is no sign
      {"1-10", "1-5", 1},
      {"-5", "-a", -1},
      {"--dif1", "--diff", -1},
      {"--join1", "--join_ofd", -1},
      {"a5", "ab", -1},
      {"a5", "a:", -1},
      {"a5", "a-", 1},
      {"a5", "a ", 1},
      {"a", "a5", -1},
      {"a1x", "a12", -1},  // the run 1 against the run 12
      {"x2y", "x10a", -1},
      {"x10y", "x10z", -1},
      {"12345678901234567890", "12345678901234567891", -1},
      {"99999999999999999999", "100000000000000000000", -1},
      // Equal numbers: the rest decides before the leading zeros do.
      {"007b", "7a", 1},
      {"07a", "7a", 1},
      // The last run's zeros decide first.
      {"07a1", "7a01", -1},
      // Runs sort where "0" would against characters that are not runs.
      {",5", "/", 1},
      {".5", "-", 1},
      {",5", "0", 1},
      {"0", "/", 1},
      {"\xe9", "a", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(natural_compare(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(natural_compare(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(NaturalOrder, RecordNumbersTraversal) {
  std::map<std::string, int, NaturalLess> numbers{{"10", 0}, {"2", 0}, {"1", 0}};
  std::vector<std::string> order;
  for (const auto& [key, unused] : numbers) order.push_back(key);
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "10"}));
  EXPECT_NE(numbers.find(std::string_view("2")), numbers.end());
}

// A comparator is a strict total order exactly when ranking every text by the number of texts
// below it gives distinct ranks and agrees with every pairwise comparison. This checks
// antisymmetry and transitivity over the whole set in quadratic time.
void expect_total_order(const std::vector<std::string>& texts,
                        int (*compare)(std::string_view, std::string_view)) {
  const size_t n = texts.size();
  std::vector<size_t> rank(n, 0);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      int c = sign(compare(texts[i], texts[j]));
      ASSERT_EQ(c, -sign(compare(texts[j], texts[i]))) << texts[i] << " vs " << texts[j];
      ASSERT_EQ(c == 0, i == j) << "equal: '" << texts[i] << "' and '" << texts[j] << "'";
      if (c > 0) ++rank[i];
    }
  }
  std::vector<bool> seen(n, false);
  for (size_t i = 0; i < n; ++i) {
    ASSERT_FALSE(seen[rank[i]]) << "rank clash at '" << texts[i] << "'";
    seen[rank[i]] = true;
  }
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      ASSERT_EQ(compare(texts[i], texts[j]) < 0, rank[i] < rank[j])
          << "not transitive around '" << texts[i] << "' and '" << texts[j] << "'";
    }
  }
}

std::vector<std::string> generated_texts() {
  const std::string alphabet = "019.,- a/";
  std::vector<std::string> texts{""};
  for (size_t begin = 0, length = 1; length <= 3; ++length) {
    size_t end = texts.size();
    for (size_t i = begin; i < end; ++i) {
      for (char c : alphabet) texts.push_back(texts[i] + c);
    }
    begin = end;
  }
  // Longer texts from a fixed seed, drawn from an alphabet that favours digits.
  std::mt19937 random(12345);
  const std::string longer = "00123459.,-- \tab/";
  std::map<std::string, int> unique;
  for (const auto& t : texts) unique[t];
  while (unique.size() < texts.size() + 1500) {
    std::string t;
    size_t length = 4 + random() % 6;
    for (size_t k = 0; k < length; ++k) t += longer[random() % longer.size()];
    unique[t];
  }
  std::vector<std::string> all;
  for (const auto& [t, unused] : unique) all.push_back(t);
  return all;
}

TEST(NaturalOrder, IsStrictTotalOrder) { expect_total_order(generated_texts(), natural_compare); }

TEST(ByteOrder, IsStrictTotalOrder) { expect_total_order(generated_texts(), byte_order_compare); }

}  // namespace
}  // namespace morvane
