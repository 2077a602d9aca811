// Every size, count and time limit of the common library, one comment each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tuvora::limits {

// Characters of a folder name asked of the system or the shell (MAX_PATH).
inline constexpr size_t kFolderChars = 260;

// Undo files of one day: "Undo YY-MM-DD-NN.reg" numbers tried before giving up.
inline constexpr int kMaxUndoFilesPerDay = 999;

// How long one run of the registry editor is waited for.
inline constexpr uint32_t kRegeditWaitMs = 10000;

// How long an import of a .reg file may take (a large fix script takes far
// longer than a key export); an editor still running then counts as hung.
inline constexpr uint32_t kRegImportWaitMs = 300000;

// How long a hung registry editor that was ended is given to go.
inline constexpr uint32_t kRegeditEndWaitMs = 5000;

// The pause between saving a fix script and importing it.
inline constexpr uint32_t kFixImportDelayMs = 1000;

// How long a program waits for the other one's save or import of a .reg file.
inline constexpr uint32_t kRegFileLockWaitMs = 30000;

// Largest .reg file read back (a key export, an undo file): bigger is refused.
inline constexpr size_t kMaxRegFileBytes = 64u << 20;

// Largest value data read: a bigger value reads as missing, so it is neither
// journalled nor changed.
inline constexpr size_t kMaxRegValueBytes = 1u << 20;

// Longest value or key name read from the registry (the registry's own limit is 16383).
inline constexpr size_t kMaxRegNameChars = 16384;

// Largest file the online update fetches or puts in place: four times the
// largest base the engine loads, and as much as its signature check reads, so
// nothing it could ever accept is too large; a server that announces more is
// refused before the transfer, and one that sends more is stopped.
inline constexpr int64_t kMaxUpdateFileBytes = int64_t{256} << 20;

// Disk space a download must leave free beside itself: the update never fills
// the disk the system and the other programs write to.
inline constexpr uint64_t kUpdateDiskReserveBytes = uint64_t{64} << 20;

}  // namespace tuvora::limits
