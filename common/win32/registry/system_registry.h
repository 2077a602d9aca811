// The system's registry as a RegistryReader (common/registry_reader.h), over
// the registry helpers: what reads through the interface reads exactly what
// RegReadStr, RegGetKeyNames and the others read.
#pragma once

#include <windows.h>

#include "common/registry_reader.h"

namespace tuvora {

// The one system reader; it holds no state, so every caller shares it.
const RegistryReader& SystemRegistry();

}  // namespace tuvora
