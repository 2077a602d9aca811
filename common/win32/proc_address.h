// Typed GetProcAddress: one cast through void(*)() instead of one per caller.
#pragma once

#include <windows.h>

namespace tuvora {

template <typename Function>
Function ProcAddress(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace tuvora
