// Calls out of the engine (the client's notifier, the plug-ins' entry points, the matcher)
// under a Windows structured-exception frame: an access violation or a RaiseException in the
// callee becomes a C++ StructuredException at the call site, so that it ends up where the
// engine's catch blocks already put C++ exceptions (-11 for a request, 0xEEEE for a kernel
// call or the matcher). This toolchain has no __try/__except; CallGuarded is built on a small
// x64 trampoline with its own exception handler (seh_guard.cpp).
//
// Contract: when a structured exception leaves the callee, every frame between the guard and
// the fault is abandoned, not unwound: no destructor runs in them (this toolchain's C++ frames
// run no cleanups for a foreign exception). So the callable handed to CallGuarded only forwards
// to the outward call and yields a plain value; it owns nothing that needs destruction, and
// what the callee itself allocated is lost, never freed twice. The caller's own objects live
// outside the guard and are untouched. C++ exceptions of this toolchain thrown by the callee
// pass through the guard unchanged, to the caller's catch.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

namespace zarnkit {

// A structured exception caught by CallGuarded; code is its exception code.
class StructuredException : public std::exception {
 public:
  explicit StructuredException(DWORD code) : code_(code) {}
  DWORD code() const { return code_; }
  const char* what() const noexcept override { return "structured exception in a call out of the engine"; }

 private:
  DWORD code_;
};

namespace seh_detail {
// Calls body(context) under the guard. Answers 0 when body returned, otherwise kFaulted and
// the exception code.
std::uint64_t RunGuarded(void (*body)(void* context), void* context);
constexpr std::uint64_t kFaulted = std::uint64_t{1} << 32;

inline void ThrowIfFaulted(std::uint64_t outcome) {
  if (outcome & kFaulted) throw StructuredException(static_cast<DWORD>(outcome));
}
}  // namespace seh_detail

// Runs call() under the guard and answers its result (a plain value, or nothing).
template <typename Call>
auto CallGuarded(Call&& call) -> decltype(call()) {
  using Result = decltype(call());
  using Callable = std::remove_reference_t<Call>;
  if constexpr (std::is_void_v<Result>) {
    seh_detail::ThrowIfFaulted(seh_detail::RunGuarded([](void* c) { (*static_cast<Callable*>(c))(); }, &call));
  } else {
    static_assert(std::is_trivially_destructible_v<Result>, "a guarded call yields a plain value");
    struct Frame {
      Callable* call;
      Result result;
    } frame{&call, Result{}};
    seh_detail::ThrowIfFaulted(seh_detail::RunGuarded(
        [](void* c) {
          auto* f = static_cast<Frame*>(c);
          f->result = (*f->call)();
        },
        &frame));
    return frame.result;
  }
}

// A plug-in's entry point called through the guard: CallPlugIn(entry, args...).
template <typename Result, typename... Params, typename... Args>
Result CallPlugIn(Result (*entry)(Params...), Args&&... args) {
  return CallGuarded([&]() -> Result { return entry(std::forward<Args>(args)...); });
}

}  // namespace zarnkit
