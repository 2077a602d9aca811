#include "engine/pipeline/item_files.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "common/win32/files/file_io.h"
#include "common/win32/files/found_file.h"
#include "common/win32/owned_handle.h"
#include "engine/api/win_text.h"
#include "engine/pipeline/file_facts.h"

namespace zarnkit {
namespace {

using tuvora::WriteAll;
using tuvora::win32::KernelHandle;

constexpr std::size_t kChunkBytes = 256 * 1024;

bool Truncated(HANDLE file) { return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(file); }

// Writes `lines`, each followed by CR LF, at the file's position, in chunks.
bool WriteLines(HANDLE file, const std::vector<std::string>& lines) {
  // The chunk only as large as the item: a freed block of the full chunk size is given back
  // to the system, and taking it again for each of many small items costs more than the write.
  std::size_t total = 0;
  for (const std::string& line : lines) total = std::min(total + line.size() + 2, kChunkBytes);
  std::string chunk;
  chunk.reserve(total);
  for (const std::string& line : lines) {
    if (chunk.size() + line.size() + 2 > kChunkBytes) {
      if (!WriteAll(file, chunk)) return false;
      chunk.clear();
    }
    if (line.size() + 2 > kChunkBytes) {
      if (!WriteAll(file, line) || !WriteAll(file, "\r\n")) return false;
      continue;
    }
    chunk.append(line).append("\r\n");
  }
  return WriteAll(file, chunk);
}

}  // namespace

std::int64_t CopyFileRange(const std::string& source, std::uint64_t offset, std::uint64_t count, HANDLE to) {
  const KernelHandle from(CreateFileW(AnsiToWide(source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!from || !to || !tuvora::SeekTo(from.get(), offset)) return -1;
  const std::optional<std::uint64_t> copied = tuvora::CopyUpTo(from.get(), to, count);
  return copied ? static_cast<std::int64_t>(*copied) : -1;
}

ReusedItemFile::ReusedItemFile(std::string temp_folder, std::string prefix)
    : temp_folder_(std::move(temp_folder)), prefix_(std::move(prefix)) {}

const std::string& ReusedItemFile::Path() {
  if (made_) return file_.path();
  made_ = true;
  file_ = TempFile(temp_folder_, std::string(), prefix_);
  OpenWriter();
  return file_.path();
}

bool ReusedItemFile::OpenWriter() {
  if (writer_.valid()) return true;
  if (file_.path().empty()) return false;
  // Opened again through the held handle, never by its path, and taken only as the very file
  // made (under Wine the reopening goes by the name). Readers of an item open it beside us.
  KernelHandle writer(ReOpenFile(file_.handle(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
  if (!writer.valid() || !tuvora::SameFile(writer.get(), file_.handle())) return false;
  writer_ = std::move(writer);
  return true;
}

bool ReusedItemFile::Write(const std::vector<std::string>& lines) {
  if (Path().empty() || !OpenWriter()) return false;
  const HANDLE file = writer_.get();
  // Written from the start over the item before; cut only where that one was longer.
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0 || !WriteLines(file, lines)) return false;
  LARGE_INTEGER end{}, zero{};
  if (!SetFilePointerEx(file, zero, &end, FILE_CURRENT)) return false;
  const std::uint64_t written = static_cast<std::uint64_t>(end.QuadPart);
  if (written < size_ && !SetEndOfFile(file)) return false;
  size_ = written;
  return true;
}

void ReusedItemFile::Clear() {
  if (OpenWriter() && Truncated(writer_.get())) size_ = 0;
}

}  // namespace zarnkit
