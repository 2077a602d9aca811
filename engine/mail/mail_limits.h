// Every size, depth and count limit of the mail reader, one comment each.
// Mail files are outside input: these caps keep memory and time bounded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tuvora::mail {

// Bytes the stream reader takes from the source at a time.
inline constexpr std::size_t kReadBlockBytes = 3072;

// Parts stored per message; later parts are decoded into nothing and dropped.
inline constexpr std::size_t kMaxPartsPerMessage = 10000;

// Bytes of text one message holds in memory: header lines, body lines and
// decoded text parts together; text past it is read and dropped.
inline constexpr std::size_t kMaxMessageTextBytes = 64 * 1024 * 1024;

// Longest line handed out whole: a line is never longer than a message may be
// (cutting it would break base64 and quoted-printable text across the cut);
// a longer one is handed out in pieces of this size.
inline constexpr std::size_t kMaxLineBytes = kMaxMessageTextBytes;

// Bytes an open multipart level takes from the message's text budget beside
// its boundary's own bytes (its stack and index entries). Levels nest as deep
// as that budget allows; past it a boundary is not tracked and the message's
// raw text is scanned as well.
inline constexpr std::size_t kBoundaryEntryBytes = 96;

// Longest piece of a body line a base64 part decodes at a time: a long line
// is decoded piece by piece, never held whole (wrapped and unwrapped data
// then cost the same per byte).
inline constexpr std::size_t kLinePieceBytes = 64 * 1024;

// Bytes of body text a part decoder reads between two cancel queries.
inline constexpr std::size_t kCancelQueryBytes = 52700;

// Input block and output block of the base64 stream decoder.
inline constexpr std::size_t kBase64InputBlock = 9216;
inline constexpr std::size_t kBase64OutputBlock = 6912;

// Attempts at a fresh temp-file name before creating an attachment file fails.
inline constexpr int kMaxTempNameAttempts = 64;

// Longest part of an attachment name kept in its temp-file name.
inline constexpr std::size_t kMaxTempNameHintBytes = 64;

// Header fold width of part headers.
inline constexpr std::size_t kHeaderFoldWidth = 78;

}  // namespace tuvora::mail
