// The registry benchmark's fixture, shared with the scheduler's: a folder
// tree of many files and many COM classes, interfaces and ProgIDs under HKCR,
// one broken class, interface and ProgID in every kBrokenEvery.
#pragma once

#include <string>

namespace tuvora::bench {

inline constexpr int kBrokenEvery = 2000;

void MakeFiles(const std::wstring& root, int files);
// The classes' servers name server (a file of the tree), the broken ones a missing file.
void MakeRegistry(int classes, int interfaces, int progIds, const std::wstring& server);
void RemoveRegistry(int classes, int interfaces, int progIds);

}  // namespace tuvora::bench
