// Every depth and time limit of the disk cleaner's steps, one comment each.
#pragma once

#include <cstdint>

namespace tuvora::cleaner::limits {

// Folder levels below the cache folder that the sweep enters; a deeper
// folder is passed over (MAX_PATH paths stop far earlier in practice).
inline constexpr int kMaxFolderDepth = 128;

// Key levels below a walked key: the registry itself allows 512. A deeper
// key is passed over by the stale-value walk and makes the empty-key test
// answer "holds values", so nothing unseen is ever deleted.
inline constexpr int kMaxKeyDepth = 512;

// Longest pause between two message pumps of the page's runs: Stop and the
// animation stay responsive, while an item costs no pump of its own (a pump
// per item slows a registry walk down markedly under Wine).
inline constexpr uint32_t kPumpSliceMs = 40;

}  // namespace tuvora::cleaner::limits
