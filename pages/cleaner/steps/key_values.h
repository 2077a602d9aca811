// Whether a key's whole tree holds a value: the empty-key test of
// CleanEmptyKeys. Walks depth first, pumping between keys, and stops at the
// first value it meets. Platform-free: the registry comes as a RegistryReader.
#pragma once

#include <string>

#include "common/registry_reader.h"

namespace tuvora::cleaner {

class CleanerHost;

enum class TreeValues {
  None,       // no key of the tree holds a value, and every key of it was read
  Some,       // a value, or a key that could not be opened, listed whole or is too deep
  Cancelled,  // the run was cancelled before the count ended
};

// key begins and ends with a backslash. A sub-key that cannot be opened
// counts as holding values: what cannot be seen is never taken as empty.
TreeValues CountTreeValues(CleanerHost& host, const RegistryReader& registry, RegRoot root, const std::wstring& key);

}  // namespace tuvora::cleaner
