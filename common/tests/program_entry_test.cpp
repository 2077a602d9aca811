/*
 * Checks SingleInstance on a real named mutex: only the first live holder of a name is first, and
 * once every holder ends, the name is free again.
 */
#include "common/win32/program/program_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace tuvora {
namespace {

TEST(SingleInstance, TheFirstHolderOfTheMutexWinsUntilItEnds) {
  // The process id keeps test runs going on at the same time apart.
  const std::wstring name = L"TuvoraTest-" + std::to_wstring(GetCurrentProcessId());
  {
    SingleInstance first(name.c_str());
    EXPECT_TRUE(first.first());
    SingleInstance second(name.c_str());
    EXPECT_FALSE(second.first());
  }
  SingleInstance again(name.c_str());
  EXPECT_TRUE(again.first()) << "the mutex ends with its last holder";
}

}  // namespace
}  // namespace tuvora
