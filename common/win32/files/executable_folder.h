// The folder of the running executable, where the programs find each other.
#pragma once

#include <string>

namespace tuvora {

// The folder of the running executable, with a final backslash; empty when
// the system cannot name it. The programs start each other from there and
// name it in their Run values.
std::wstring ExecutableFolder();

}  // namespace tuvora
