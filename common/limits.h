// Every size, count and time limit of the three programs (Tuvora, TuvoraSchedule,
// TuvoraBooster), their pages, the window layer and the common library, one comment each.
// The engine and its plug-ins keep theirs in engine/api/limits.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tuvora::limits {

// Characters of a path in the system's older calls (MAX_PATH, the closing zero included): a
// folder name asked of the system or the shell, and the longest path an update file may get.
inline constexpr size_t kMaxPathChars = 260;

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

// Online update: a reply line longer than this is no FTP server's, and a multi-line reply
// with more lines than this is given up too: the connection is given up.
inline constexpr size_t kMaxReplyLine = 4096;
inline constexpr size_t kMaxReplyLines = 256;
// Online update: how long the server's name lookup, the connection and its greeting may
// take together, and how long any later wait may last without a byte moving.
inline constexpr uint32_t kFtpConnectLimitMs = 120000;
inline constexpr uint32_t kFtpIdleLimitMs = 60000;
// Online update: the longest host or login name setting read.
inline constexpr size_t kMaxServerSettingBytes = 1024;

// Window layer: widest and tallest bitmap the skin decoder accepts; the largest window is
// 594 pixels wide.
inline constexpr int kMaxBitmapSide = 4096;
// Window layer: longest text read from a language file; longer values are cut there.
inline constexpr size_t kMaxLanguageText = 32 * 1024;
// Window layer: deepest nesting of modal forms; a deeper ShowModal is refused (a runaway
// loop, never a real dialog chain).
inline constexpr int kMaxModalDepth = 32;

// Main program: longest host name a URL may carry (RFC 1035 text form), and longest local
// part of a mailbox (RFC 5321).
inline constexpr size_t kMaxHostName = 253;
inline constexpr size_t kMaxMailboxLocalPart = 64;
// Main program: largest string value the settings walk reads (settings strings are short;
// more is damage).
inline constexpr size_t kMaxSettingStringBytes = 64 * 1024;
// Ticks of a blink timer (the main window's, a page's hint) before it stops.
inline constexpr int kBlinkTicks = 6;

// Longest pause between two message pumps of a long loop (the registry checks, the cleaning
// steps, the scheduler's run): the window stays responsive and a Stop click is seen well
// within 200 ms, while an item costs no pump of its own (a pump per item halves a scan's
// speed under Wine).
inline constexpr uint32_t kPumpSliceMs = 40;
// Key levels below a walked key that the registry checks and the cleaning steps descend: the
// registry itself allows 512. A deeper key is passed over by the stale-value walk and makes
// the empty-key test answer "holds values", so nothing unseen is ever deleted.
inline constexpr int kMaxKeyDepth = 512;

// Disk cleaner: folder levels below the cache folder that the sweep enters; a deeper folder
// is passed over (MAX_PATH paths stop far earlier in practice).
inline constexpr int kMaxCacheFolderDepth = 128;

// Registry checks: folder levels the file index descends below one indexed root; deeper
// trees are not indexed (they are not a program's own folder).
inline constexpr int kMaxIndexedFolderDepth = 64;
// Registry checks: files and class keys a scan remembers as found or not, each (about 100
// bytes an entry); past it that memory starts afresh. A machine's registrations name far fewer.
inline constexpr size_t kMaxRememberedLookups = 200000;

// Startup pages: characters of the logon name asked of the system (its buffer of 259).
inline constexpr unsigned long kUserNameChars = 259;
// Startup pages: largest version resource read for the detail wizard: a bigger one reads as
// missing ("Not specified").
inline constexpr unsigned long kMaxVersionInfoBytes = 1u << 20;
// Startup pages: disinfection requests nested inside the engine's after-scan callbacks (a
// rescan that finds the file again asks again): one more than the engine's own chain of two,
// so the engine's answer decides unless it never stops.
inline constexpr int kMaxNestedDisinfections = 3;

// Memory flush (the booster's and the memory boost page's): a flush never takes physical
// memory below this much free, nor the commit charge closer to its limit: the larger of
// 512 MiB and 5 % of the commit limit.
inline constexpr uint64_t kFlushFloorBytes = 512ull << 20;
inline constexpr uint64_t kFlushFloorCommitPercent = 5;

// Scheduler: largest schedule value read; a larger one reads as damaged.
inline constexpr size_t kMaxScheduleValueBytes = 1024;

}  // namespace tuvora::limits
