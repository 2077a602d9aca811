// The kernel's content detector over arbitrary heads: never reads outside the input, and
// every page origin it gives lies inside the file.
#include "plugins/kernel/detect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // First byte picks an extension so the text rules that depend on it are reached too.
  static constexpr std::string_view kExtensions[] = {"", "exe", "vbs", "js", "bat", "com", "hta", "tbb", "mrc", "txt"};
  if (size == 0) return 0;
  const std::string_view extension = kExtensions[data[0] % std::size(kExtensions)];
  const std::span<const std::uint8_t> head(data + 1, size - 1);
  // Claim a larger file sometimes, as when only the head was read.
  const std::uint64_t file_size = (data[0] & 0x80) ? head.size() * 7 + 1 : head.size();
  const auto detection = zarnkit::kernel::Detect({head, file_size, extension});
  for (const auto& origin : detection.page_origin) {
    if (origin && *origin > 0 && *origin >= file_size) abort();
  }
  if (detection.overlay_start && *detection.overlay_start >= file_size) abort();
  return 0;
}
