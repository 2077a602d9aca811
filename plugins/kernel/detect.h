// Content type detection and the page map of kernel40.dll, free of Win32 so that it is also
// built natively, tested with sanitizers and fuzzed. The kernel reads a file's head, asks
// Detect() for the type code and the six page origins, then reads the pages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/api/zarnkit_records.h"
#include "engine/api/limits.h"

namespace zarnkit::kernel {


struct FileProbe {
  std::span<const std::uint8_t> head;  // the first min(size, limits::kDetectHeadSize) bytes
  std::uint64_t size = 0;              // the whole file's size
  std::string_view extension;          // without the dot, any case; may be empty
};

struct Detection {
  std::uint8_t type_code = type_code::kBinary;
  // Where each page starts in the file (index 0 is page 1); nullopt: the page stays zero.
  std::array<std::optional<std::uint64_t>, kPageCount> page_origin{};
  // For executables: the end of the image's last section / load image (where an appended
  // body begins); nullopt when nothing follows the image.
  std::optional<std::uint64_t> overlay_start;
};

Detection Detect(const FileProbe& probe);

// The extension (without the dot; empty when none) of the file a path opens: the system
// drops trailing dots and spaces from a path's last part, so "x.com." opens "x.com".
std::wstring_view FileExtension(std::wstring_view path);

}  // namespace zarnkit::kernel
