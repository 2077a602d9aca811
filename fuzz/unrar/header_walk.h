// The header walk both header targets share: the input is an archive after its signature;
// every header is read and every member skipped (stored members also extracted), and the
// walk must end with an interface code in a bounded number of steps.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/reader_io/reader_io.h"
#include "plugins/unrar/rar_archive.h"

namespace zarnkit::rar::fuzz {

inline void WalkHeaders(const std::vector<std::uint8_t>& signature, const std::uint8_t* data, std::size_t size) {
  reader::MemoryFileSystem fs;
  auto& bytes = fs.files["a.rar"];
  bytes = signature;
  bytes.insert(bytes.end(), data, data + size);
  Archive archive(fs);
  if (archive.Open("a.rar", open_mode::kList) != code::kSuccess) return;
  // Each header moves on by at least its own size, so the walk ends within the input.
  for (std::size_t step = 0; step <= bytes.size(); ++step) {
    Entry entry;
    const int rc = archive.ReadHeader(entry);
    if (rc != code::kSuccess) {
      if (rc == code::kEndArchive || rc == code::kBadArchive || rc == code::kReadError || rc == code::kOpenError ||
          rc == code::kBadData || rc == code::kMissingPassword)
        return;
      std::abort();
    }
    reader::NullSink sink;
    const bool stored = !entry.compressed;
    archive.ProcessFile(stored ? operation::kExtract : operation::kSkip, &sink);
    if (stored && sink.written > bytes.size()) std::abort();  // stored bytes come from the input
  }
  std::abort();
}

}  // namespace zarnkit::rar::fuzz
