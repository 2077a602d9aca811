// What the main program and the booster know of each other: the booster's
// window title and mutex, the registered message and the code that closes it,
// and the main program's title the booster looks for.
#pragma once

#include <cstdint>

namespace tuvora::booster {

inline constexpr wchar_t kBoosterWindowTitle[] = L"TuvoraBooster";
inline constexpr wchar_t kBoosterMutexName[] = L"TuvoraBooster";
inline constexpr wchar_t kBoosterRestartMessageName[] = L"TuvoraBoosterRestart";
inline constexpr std::uintptr_t kBoosterCloseCode = 1127;
inline constexpr wchar_t kMainProgramTitle[] = L"Tuvora";

}  // namespace tuvora::booster
