// LZHUF decode speed of our decoder (native build), for bench/engine/run.sh:
//   zarn_lzhuf_bench STREAM SIZE ROUNDS   decodes STREAM (SIZE bytes unpacked) ROUNDS times
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/bases/lzhuf.h"

int main(int argc, char** argv) {
  if (argc != 4) return std::fprintf(stderr, "usage: zarn_lzhuf_bench STREAM SIZE ROUNDS\n"), 2;
  std::ifstream in(argv[1], std::ios::binary);
  // The whole stream file is read into memory before timing; the extra parentheses keep the line
  // from being parsed as a function declaration.
  const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint32_t size = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const int rounds = std::atoi(argv[3]);
  size_t check = 0;
  const auto start = std::chrono::steady_clock::now();
  // Each round decodes the full stream with SIZE as the expected output length, and check sums the
  // decoded lengths.
  for (int i = 0; i < rounds; ++i) check += zarnkit::DecodeLzhuf(tuvora::ByteView(stream.data(), stream.size()), size).bytes.size();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("decoded=%zu seconds=%.3f mb_per_s=%.1f\n", check, seconds, check / seconds / 1e6);
  // Success needs exactly SIZE bytes from every round: SIZE 1000 and ROUNDS 3 need check == 3000.
  return check == static_cast<size_t>(size) * rounds ? 0 : 1;
}
