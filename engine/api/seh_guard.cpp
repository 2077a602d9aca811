// The structured-exception guard of seh_guard.h: a trampoline whose frame carries an exception
// handler in its x64 unwind data, and that handler.
//
// zarnkit_call_guarded(body, context) calls body(context) and answers 0. When a structured
// exception that nothing inside handled reaches its frame, the handler unwinds the stack to the
// trampoline's recovery point, which answers kFaulted | code instead. The unwind restores the
// non-volatile registers the abandoned frames saved, as any SEH unwind does.
#include "engine/api/seh_guard.h"

extern "C" std::uint64_t zarnkit_call_guarded(void (*body)(void*), void* context);

namespace {

// This toolchain raises its C++ throws, and the unwinds it starts for them, as user-defined
// exception codes ending in "GCC" (0x20474343, 0x21474343, 0x22474343). They are left to the
// C++ catch blocks outside the guard.
bool IsToolchainCxxException(DWORD code) { return (code & 0xF0FFFFFFu) == 0x20474343u; }

}  // namespace

extern "C" __attribute__((used)) EXCEPTION_DISPOSITION zarnkit_guard_handler(EXCEPTION_RECORD* record,
                                                                             void* establisher_frame, CONTEXT*,
                                                                             DISPATCHER_CONTEXT* dispatch) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  if (IsToolchainCxxException(record->ExceptionCode)) return ExceptionContinueSearch;
  // The handler data holds the image-relative address of the recovery point.
  const DWORD recover = *static_cast<const DWORD*>(dispatch->HandlerData);
  RtlUnwindEx(establisher_frame, reinterpret_cast<void*>(dispatch->ImageBase + recover), record,
              reinterpret_cast<void*>(zarnkit::seh_detail::kFaulted | record->ExceptionCode),
              dispatch->ContextRecord, dispatch->HistoryTable);
  return ExceptionContinueSearch;  // not reached: the unwind resumes at the recovery point
}

// Defined here, not inline, so that linking any guarded call brings in the trampoline below
// (a link-time optimiser does not see symbols that only assembly defines).
std::uint64_t zarnkit::seh_detail::RunGuarded(void (*body)(void*), void* context) {
  return zarnkit_call_guarded(body, context);
}

// uint64 zarnkit_call_guarded(void (*body)(void*) [rcx], void* context [rdx])
// 40 bytes of frame: the callee's 32-byte home area, and the stack kept 16-byte aligned at the
// call. The nop after the call keeps the return address out of what the unwinder reads as the
// epilogue. The recovery point is the epilogue itself: rax then holds the unwind's answer.
__asm__(
    ".text\n"
    ".p2align 4\n"
    ".globl zarnkit_call_guarded\n"
    ".def zarnkit_call_guarded; .scl 2; .type 32; .endef\n"
    ".seh_proc zarnkit_call_guarded\n"
    "zarnkit_call_guarded:\n"
    "  subq $40, %rsp\n"
    "  .seh_stackalloc 40\n"
    "  .seh_endprologue\n"
    "  .seh_handler zarnkit_guard_handler, @except\n"
    "  movq %rcx, %rax\n"
    "  movq %rdx, %rcx\n"
    "  call *%rax\n"
    "  nop\n"
    "  xorl %eax, %eax\n"
    ".Lzarnkit_guard_recover:\n"
    "  addq $40, %rsp\n"
    "  ret\n"
    "  .seh_handlerdata\n"
    "  .rva .Lzarnkit_guard_recover\n"
    "  .text\n"
    ".seh_endproc\n");
