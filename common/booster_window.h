// What the main program and the booster know of each other's windows: the
// memory boost page finds the booster by its title and closes it by posting
// the registered message with the close code (the booster titles its window
// so and closes itself on that message and code only); the booster's menu
// starts the main program only while no window bears the main program's title.
#pragma once

#include <cstdint>

namespace tuvora {

inline constexpr wchar_t kBoosterWindowTitle[] = L"TuvoraBooster";
inline constexpr wchar_t kBoosterRestartMessageName[] = L"TuvoraBoosterRestart";
inline constexpr std::uintptr_t kBoosterCloseCode = 1127;
inline constexpr wchar_t kMainProgramTitle[] = L"Tuvora";

}  // namespace tuvora
