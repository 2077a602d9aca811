// Shared by the mail fuzz targets: an invariant that aborts loudly when it
// does not hold, so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#define MAIL_FUZZ_CHECK(condition)                                              \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                             \
    }                                                                           \
  } while (0)
