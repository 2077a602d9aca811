// The structured-exception guard of calls out of the engine: every kind of fault in the
// callee comes back as a StructuredException with its code, the caller's state survives, and
// C++ exceptions pass through untouched.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/api/seh_guard.h"

namespace zarnkit {
namespace {

constexpr DWORD kClientCode = 0xE0005A4Bu;

// Faults the compiler cannot see coming: the pointer and the divisor are read at run time.
int* volatile g_null = nullptr;
volatile int g_zero = 0;

__attribute__((noinline)) int WriteThroughNull() {
  *g_null = 1;
  return 1;
}
__attribute__((noinline)) int DivideByZero() { return 100 / g_zero; }
__attribute__((noinline)) int RaiseClientException() {
  RaiseException(kClientCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return 1;
}
// A fault a few frames down, below frames that saved non-volatile registers.
__attribute__((noinline)) int Deep(int depth) {
  volatile int keep[8] = {depth, depth + 1, depth + 2, depth + 3, depth + 4, depth + 5, depth + 6, depth + 7};
  if (depth == 0) return WriteThroughNull();
  return Deep(depth - 1) + keep[depth % 8];
}

DWORD CodeOf(int (*callee)()) {
  try {
    CallGuarded(callee);
  } catch (const StructuredException& fault) {
    return fault.code();
  }
  return 0;
}

TEST(StructuredExceptionGuard, TurnsEveryFaultIntoItsCode) {
  const struct {
    const char* what;
    int (*callee)();
    DWORD code;
  } rows[] = {
      {"write through a null pointer", &WriteThroughNull, EXCEPTION_ACCESS_VIOLATION},
      {"integer division by zero", &DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO},
      {"RaiseException with the client's code", &RaiseClientException, kClientCode},
      {"a fault five frames down", [] { return Deep(5); }, EXCEPTION_ACCESS_VIOLATION},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(CodeOf(row.callee), row.code);
    EXPECT_EQ(CodeOf(row.callee), row.code);  // and again: the guard is not used up
  }
}

TEST(StructuredExceptionGuard, AnswersTheResultAndKeepsTheCallersState) {
  // Values the caller keeps in non-volatile registers across the guarded calls.
  std::string text = "kept";
  int sum = 0;
  for (int i = 0; i < 50; ++i) {
    sum += CallGuarded([i] { return i; });
    try {
      CallGuarded([] { return Deep(3); });
    } catch (const StructuredException&) {
      sum += 1000;
    }
  }
  EXPECT_EQ(sum, 49 * 50 / 2 + 50 * 1000);
  EXPECT_EQ(text, "kept");
  int calls = 0;
  CallGuarded([&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

TEST(StructuredExceptionGuard, LetsCxxExceptionsPassAndNestsInsideItself) {
  EXPECT_THROW(CallGuarded([]() -> int { throw std::runtime_error("c++"); }), std::runtime_error);
  // A guard inside a guarded call catches its own fault; the outer call returns normally.
  const int outer = CallGuarded([] {
    try {
      return CallGuarded(&WriteThroughNull);
    } catch (const StructuredException&) {
      return 7;
    }
  });
  EXPECT_EQ(outer, 7);
  // A plug-in entry point with arguments.
  auto add = +[](int a, int b) { return a + b; };
  EXPECT_EQ(CallPlugIn(add, 2, 3), 5);
}

}  // namespace
}  // namespace zarnkit
