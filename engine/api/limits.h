// Every size, count and time limit of the engine and its plug-ins (the readers, the kernel,
// the mail reader), in one place, one comment each. Parts of the engine that add a limit
// (nesting depth, member size, parts per message) add it here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarnkit::limits {

// Kernel: bytes of a file's head the type detector looks at; headers beyond are not followed.
constexpr std::size_t kDetectHeadSize = 64 * 1024;
// Kernel: bytes of the head inspected to decide whether a file is text.
constexpr std::size_t kTextProbeSize = 4096;
// Kernel: sections / program headers followed in one executable.
constexpr std::size_t kMaxExecutableSections = 96;
// Kernel: attempts at a free quarantine name within one second.
constexpr int kMaxQuarantineNameAttempts = 1000;
// Kernel: largest file typed as a DOS .COM program (a 64 KiB segment less the program prefix
// and a stack word).
constexpr std::uint64_t kMaxComSize = 65280;

// Signature check: largest file read into memory to be checked.
constexpr std::size_t kMaxSignedFileSize = 256u * 1024 * 1024;

// Process list: processes listed at once in a session, and the wait for its lock.
constexpr std::uint32_t kMaxListedProcesses = 64;
constexpr std::uint32_t kProcessListLockMs = 2000;

// Scanned-object record: longest translated detection name read from the ini file.
constexpr std::uint32_t kMaxTranslatedNameLength = 1024;

// Signature bases: a base file is read whole into memory; a larger one is refused as invalid.
constexpr std::size_t kMaxBaseFileSize = 64u << 20;
// Signature bases: the unpacked body a base may declare (LZHUF size word, aPLib header);
// 64 MiB holds more than 650,000 records. A larger declaration is refused before decoding.
constexpr std::uint32_t kMaxUnpackedBaseSize = 64u << 20;
// Base list: bases named by one list; the lines after it are ignored.
constexpr std::size_t kMaxBaseListLines = 4096;
// Base list: largest list file read (it is a short text file).
constexpr std::size_t kMaxBaseListFileSize = 1u << 20;

// Scan pipeline: Disinfect -> rescan -> Disinfect (asked from AfterScan) nests at most this
// deep; a disinfection asked for deeper answers "cannot disinfect".
constexpr int kMaxDisinfectDepth = 2;

// Mail: the bytes of one message, wherever it lies: the most a mail-base reader reads of one
// message and the engine allocates for it (a larger declared size is refused unread), and
// the raw text of a message copied into the one undecoded item of a message that failed to
// read or met a cap of the mail reader.
constexpr std::uint64_t kMaxMessageBytes = 64u << 20;

// Mail reader: parts stored per message; later parts are decoded into nothing and dropped.
constexpr std::size_t kMaxPartsPerMessage = 10000;
// Mail reader: bytes of text one message holds in memory (header lines, body lines and
// decoded text parts together); text past it is read and dropped.
constexpr std::size_t kMaxMessageTextBytes = 64 * 1024 * 1024;
// Mail reader: longest line handed out whole. A line is never longer than a message may be
// (cutting it would break base64 and quoted-printable text across the cut); a longer one is
// handed out in pieces of this size.
constexpr std::size_t kMaxLineBytes = kMaxMessageTextBytes;
// Mail reader: bytes an open multipart level takes from the message's text budget beside its
// boundary's own bytes (its stack and index entries). Levels nest as deep as that budget
// allows; past it a boundary is not tracked and the message's raw text is scanned as well.
constexpr std::size_t kBoundaryEntryBytes = 96;
// Mail reader: longest piece of a body line a part decodes at a time: a long line is decoded
// piece by piece, never held whole (wrapped and unwrapped data then cost the same per byte).
constexpr std::size_t kLinePieceBytes = 64 * 1024;
// Mail reader: attempts at a fresh temp-file name before creating an attachment file fails.
constexpr int kMaxTempNameAttempts = 64;
// Mail reader: longest part of an attachment name kept in its temp-file name.
constexpr std::size_t kMaxTempNameHintBytes = 64;
// Mail-file category: a decoded attachment is held in memory up to this size, and all that
// are held at once up to the second; past either it is decoded into its own file. A held
// attachment is written into a file of its own only for its scan.
constexpr std::size_t kMaxHeldAttachmentBytes = 1u << 20;
constexpr std::size_t kMaxHeldAttachmentsBytes = 32u << 20;

// OLE category: the bytes of one macro stream read into memory and scanned, whatever size the
// storage declares for it; a longer stream is scanned over its first bytes.
constexpr std::uint64_t kMaxMacroStreamBytes = 64u << 20;

// Containers (archives, mail bases, mail files, and the containers inside them): how deep
// they are opened, how many members and bytes one container may give, and how far a member
// may expand. A container or member at a bound gets status::kContainerLimit and is reported,
// never passed as clean. The depth counts every kind together along one path (an archive
// inside a mail inside an archive is three deep); an archive that holds itself is stopped by it.
constexpr int kMaxContainerDepth = 10;
constexpr std::uint32_t kMaxContainerMembers = 65536;
constexpr std::uint64_t kMaxContainerBytes = 1ull << 30;
// One top-level scan (the object a client names and every level below it): members reported
// and bytes taken out in all. Past them every further member is refused with
// status::kContainerLimit, so a small file of nested containers holding thousands of large
// leaves ends after this much work instead of writing what it declares.
constexpr std::uint64_t kMaxScanMembers = 100000;
constexpr std::uint64_t kMaxScanBytes = 2ull << 30;
// One member's unpacked bytes; a larger declared or produced size stops that member.
constexpr std::uint64_t kMaxMemberBytes = 256ull << 20;
// Unpacked / packed bytes of one member. Deflate cannot pass about 1032:1, so a member past
// this ratio (once it has produced kExpansionRatioFloor bytes) is a bomb, not a file.
constexpr std::uint64_t kMaxExpansionRatio = 1100;
constexpr std::uint64_t kExpansionRatioFloor = 1u << 20;
// Reader plug-ins: archives open at once in one process (nested walks hold one each).
constexpr std::size_t kMaxOpenArchives = 64;
// Item files: longest member name kept in the name of its temp file; a longer one gets a
// system temp name.
constexpr std::size_t kMaxTempItemName = 120;

// RAR reader: where a self-extractor's archive may begin.
constexpr std::uint64_t kMaxRarSfxSearch = 4u << 20;
// RAR reader: the format's own limit on a RAR 5 header; a larger one is damage.
constexpr std::uint64_t kMaxRar5HeaderSize = 2u << 20;
// RAR reader: the largest dictionary (window) allocated; a member that asks for more is refused.
constexpr std::uint64_t kMaxRarDictionary = 256u << 20;
// RAR reader: times the volume callback is asked for one volume before the walk gives up.
constexpr int kMaxRarVolumeAsks = 8;
// RAR reader, links and copies into a solid stream: the times one walk unpacks a stream again
// from its start to reach a member a link names (reading on, for targets in walk order, is
// free), and the largest target kept to answer the next link to it without unpacking again.
constexpr int kMaxRarLinkRestarts = 16;
constexpr std::size_t kMaxRarKeptLinkTarget = 4u << 20;
// RAR reader, RAR 2.9 filters: the largest block a standard filter works on, the filter
// numbers one stream may define, and the filters waiting for their block.
constexpr std::uint32_t kMaxRar29FilterBlock = 0x20000;
constexpr std::size_t kMaxRar29Filters = 1024;
constexpr std::size_t kMaxRar29PendingFilters = 1024;
// RAR reader, RAR 2.9 PPMd blocks: the largest model memory allocated (a block names 1 to
// 256 MiB; writers choose a few tens); a block that asks for more is refused as unsupported.
constexpr std::uint32_t kMaxRarPpmdMemory = 128u << 20;
// RAR reader, RAR 5 filters: the format's largest filter block (a longer one is not applied)
// and the filters waiting for their block.
constexpr std::uint32_t kMaxRar5FilterBlock = 0x400000;
constexpr std::size_t kMaxRar5PendingFilters = 8192;

// ARJ reader: the format's largest basic header; a larger one is damage.
constexpr std::size_t kMaxArjBasicHeader = 2600;
// ARJ reader: where the main header may begin (a self-extracting stub before it).
constexpr std::uint64_t kMaxArjSfxSearch = 64 * 1024;
// ARJ reader: extended headers after one basic header.
constexpr std::size_t kMaxArjExtendedHeaders = 16;
// ARJ reader: further volumes one member may continue into.
constexpr int kMaxArjVolumes = 999;

// ZIP reader: the format's longest archive comment, which bounds the search for the end record.
constexpr std::size_t kMaxZipCommentSize = 0xFFFF;
// ZIP reader: parts of a split archive (name.z01, name.z02, ... before name.zip) looked for.
constexpr std::uint32_t kMaxZipParts = 1000;
// ZIP reader: bytes inflated, over one directory, only to learn the sizes of members whose
// headers do not give them (a size of 0 for bytes that hold data, a data descriptor after a
// member only its local header names); past it such a member is reported at the bound.
constexpr std::uint64_t kMaxZipMeasuredBytes = kMaxContainerBytes;

// Outlook Express 5/6 reader: levels of the index tree walked, and the largest message-info
// object read (it is small; a larger one is damage).
constexpr int kMaxDbxTreeDepth = 64;
constexpr std::uint32_t kMaxDbxInfoBytes = 0xFFFF;

}  // namespace zarnkit::limits
