// Writes two large files of lines "KEY f2 f3 f4" for make bench-large, fast and the same on
// every run:
//
//   gen_large FILE1 FILE2 LINES [FIELD_WIDTH]
//
// KEY is 12 alphanumerics; about 1 % of the lines of each file repeat one of its keys and 75 %
// of the distinct keys are in both files; the lines come in random order. f2 to f4 are
// alphanumerics of FIELD_WIDTH - 4 to FIELD_WIDTH characters (default 12). Prints the expected
// counts (distinct keys per file, keys in both) on standard output.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kAlnum[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

uint64_t mix(uint64_t x) {  // a bijection of 64-bit numbers (splitmix64's finaliser)
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

struct Random {
  uint64_t state;
  uint64_t next() { return mix(state += 0x9e3779b97f4a7c15ULL); }
  uint64_t below(uint64_t n) { return next() % n; }
};

// Distinct numbers give distinct keys: 11 base-62 digits hold any 64-bit number, and the
// twelfth character follows from them.
void put_key(uint64_t number, char* out) {
  uint64_t x = mix(number);
  out[0] = kAlnum[(x >> 7) % 62];
  for (int i = 11; i >= 1; --i) {
    out[i] = kAlnum[x % 62];
    x /= 62;
  }
}

bool write_file(const char* path, std::vector<uint64_t>& keys, Random& random, int width) {
  for (size_t i = keys.size(); i > 1; --i) std::swap(keys[i - 1], keys[random.below(i)]);
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  std::string buffer;
  buffer.reserve(9 << 20);
  char line[16 + 3 * 64];
  for (uint64_t key : keys) {
    put_key(key, line);
    size_t length = 12;
    for (int field = 0; field < 3; ++field) {
      line[length++] = ' ';
      int n = width - 4 + static_cast<int>(random.below(5));
      uint64_t bits = random.next();
      for (int c = 0; c < n; ++c) {
        if (c % 10 == 0 && c > 0) bits = random.next();
        line[length++] = kAlnum[bits % 62];
        bits /= 62;
      }
    }
    line[length++] = '\n';
    buffer.append(line, length);
    if (buffer.size() >= (8 << 20)) {
      if (std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size()) return false;
      buffer.clear();
    }
  }
  bool ok = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: gen_large FILE1 FILE2 LINES [FIELD_WIDTH]\n");
    return 2;
  }
  const uint64_t lines = std::strtoull(argv[3], nullptr, 10);
  const int width = argc > 4 ? std::max(5, std::min(64, std::atoi(argv[4]))) : 12;
  const uint64_t repeated = lines / 100;
  const uint64_t distinct = lines - repeated;
  const uint64_t shared = distinct * 3 / 4;
  const uint64_t only = distinct - shared;
  Random random{20261215};
  std::vector<uint64_t> keys;
  keys.reserve(lines);
  for (int file = 1; file <= 2; ++file) {
    keys.clear();
    for (uint64_t k = 0; k < shared; ++k) keys.push_back(k);
    const uint64_t first_only = file == 1 ? shared : shared + only;
    for (uint64_t k = 0; k < only; ++k) keys.push_back(first_only + k);
    for (uint64_t k = 0; k < repeated; ++k) keys.push_back(keys[random.below(distinct)]);
    if (!write_file(argv[file], keys, random, width)) {
      std::perror(argv[file]);
      return 1;
    }
  }
  std::printf("distinct keys per file: %llu, keys in both: %llu\n",
              static_cast<unsigned long long>(distinct), static_cast<unsigned long long>(shared));
  return 0;
}
