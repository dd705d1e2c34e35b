// Natural order reads runs of digits, "." and "," as numbers. Two texts are compared from their
// first differing byte: when that byte belongs to a run in both texts (the run may have begun
// earlier, in the common prefix), the runs are compared as numbers: leading zeros are set
// aside, the integer parts are compared by value, then the characters after the integer part
// one by one (so 1.25 comes before 1.5). A run right after a "-" that opens the text or follows
// white space is negative and its comparison is reversed. When the runs are equal as numbers
// the rest of the texts is compared the same way; only when everything else is equal does the
// number of leading zeros decide (more zeros later), so only identical texts are equal.
//
// Where a run meets a character that is not part of a run, the run sorts as if it began with
// "0": before ":" and the letters, after "-", "/" and the blanks. Ordering a run by its own
// first byte there would put ",5" before "/" and "/" before "0" while ",5" sorts after "0" as a
// number, a cycle that breaks every sorted table using this order. For runs that begin with a
// digit, the usual case, this is the same as comparing the differing bytes.
#include "engine/common/text_order.h"

#include <cstring>

namespace morvane {

int byte_order_compare(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

namespace {

constexpr int kEnd = -1;  // a text that has ended sorts before every byte

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_run_char(int c) { return is_digit(c) || c == '.' || c == ','; }
bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int at(std::string_view s, size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : kEnd;
}

int sign_of(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The place of a character among runs: every run sits where "0" would.
int run_place(int c) { return is_run_char(c) ? '0' : c; }

// Compares the runs of `a` and `b` that begin at `start` (the same offset in both texts, as the
// texts agree up to there). Gives the order of the numbers, or 0 when they are equal; then
// `*a_end` and `*b_end` are where the texts go on and `*zero_tie` is the leading-zero tie-break.
int compare_runs(std::string_view a, std::string_view b, size_t start, bool negative, size_t* a_end,
                 size_t* b_end, int* zero_tie) {
  size_t i = start, j = start;
  while (at(a, i) == '0') ++i;
  while (at(b, j) == '0') ++j;
  *zero_tie = sign_of(static_cast<int>(i - start) - static_cast<int>(j - start));
  int direction = negative ? -1 : 1;

  while (is_digit(at(a, i)) && at(a, i) == at(b, j)) ++i, ++j;
  size_t a_digits = 0, b_digits = 0;
  while (is_digit(at(a, i + a_digits))) ++a_digits;
  while (is_digit(at(b, j + b_digits))) ++b_digits;
  if (a_digits != b_digits) return a_digits < b_digits ? -direction : direction;
  if (a_digits > 0) return at(a, i) < at(b, j) ? -direction : direction;

  // Equal integer parts: the rest of the runs character by character, a run that goes on
  // sorting after one that has ended.
  while (is_run_char(at(a, i)) && at(a, i) == at(b, j)) ++i, ++j;
  bool a_run = is_run_char(at(a, i)), b_run = is_run_char(at(b, j));
  if (a_run && b_run) return at(a, i) < at(b, j) ? -direction : direction;
  if (a_run) return direction;
  if (b_run) return -direction;
  *a_end = i;
  *b_end = j;
  return 0;
}

}  // namespace

int natural_compare(std::string_view a, std::string_view b) {
  int tie = 0;  // the leading-zero tie-break of the last run that had one
  // After an equal run the comparison goes on with the rest of both texts, where a "-" at
  // the start is not a sign.
  bool rest = false;
  for (;;) {
    size_t p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
    int ca = at(a, p), cb = at(b, p);
    if (ca == cb) return tie;  // both ended: no difference left

    size_t s = p;
    while (s > 0 && is_run_char(static_cast<unsigned char>(a[s - 1]))) --s;
    if (!is_run_char(at(a, s)) || !is_run_char(at(b, s))) {
      // Here s == p and at most one of the differing bytes is a run, so the places differ.
      return run_place(ca) < run_place(cb) ? -1 : 1;
    }

    bool negative = false;
    if (s > 0 && a[s - 1] == '-') {
      negative = s - 1 == 0 ? !rest : is_space(static_cast<unsigned char>(a[s - 2]));
    }
    size_t a_end = 0, b_end = 0;
    int zero_tie = 0;
    int c = compare_runs(a, b, s, negative, &a_end, &b_end, &zero_tie);
    if (c != 0) return c;
    if (zero_tie != 0) tie = zero_tie;
    a = a.substr(a_end);
    b = b.substr(b_end);
    rest = true;
  }
}

}  // namespace morvane
