// A double too large for a 64-bit integer, cast to one: undefined behaviour
// the sanitizers report. As a program the value comes from the command line,
// as a fuzz target from the input's first 8 bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::int64_t Truncate(double value) { return static_cast<std::int64_t>(value); }

}  // namespace

#ifdef CAST_PROBE_FUZZ
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  double value = 0;
  if (size >= sizeof value) std::memcpy(&value, data, sizeof value);
  std::printf("%lld\n", static_cast<long long>(Truncate(value)));
  return 0;
}
#else
int main(int argc, char** argv) {
  const double value = argc > 1 ? std::strtod(argv[1], nullptr) : 0.0;
  std::printf("%lld\n", static_cast<long long>(Truncate(value)));
  return 0;
}
#endif
