/*
 * Implements the file, temp-file and time services without any system API. StreamFileOpener opens
 * a path in binary mode and wraps the stream in a Source that measures the file once, at
 * construction, and seeks only when a read starts somewhere other than where the stream stands.
 * MemoryTempFileService::CreateNew joins folder and name into a full path, refuses a path already
 * present, and stores a shared string that the returned sink appends to, so Files() shows the
 * bytes as they are written.
 */
#include "engine/mail/portable_services.h"

namespace tuvora::mail {

namespace {

class StreamFileSource final : public Source {
 public:
  explicit StreamFileSource(std::ifstream file) : file_(std::move(file)) {
    file_.seekg(0, std::ios::end);
    const std::streamoff end = file_.tellg();
    // tellg gives -1 on failure, so such a file, like an empty one, reports size 0.
    size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    file_.seekg(0, std::ios::beg);
  }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    // Written as size > size_ - offset so offset + size cannot overflow: with size_ 10 and offset
    // 8, a size of 3 fails because 3 > 2.
    if (offset > size_ || size > size_ - offset) return false;
    return size == 0 || ReadSome(offset, out, size) == size;
  }
  std::optional<std::size_t> ReadSome(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    if (offset >= size_) return 0;
    // A position of nullopt never equals the offset, so after a short read the stream is always
    // cleared and repositioned; clear() drops the eof and fail bits that would otherwise make
    // seekg fail.
    if (offset != stream_position_) {
      file_.clear();
      file_.seekg(static_cast<std::streamoff>(offset));
    }
    file_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    const auto got = static_cast<std::size_t>(file_.gcount());
    // A short read leaves the fail bit set, and the stream's place is then unknown.
    stream_position_ = file_ ? std::optional<std::uint64_t>(offset + got) : std::nullopt;
    // Zero bytes without end of file is a read error; zero bytes at end of file returns 0.
    if (got == 0 && !file_.eof()) return std::nullopt;
    return got;
  }

 private:
  std::ifstream file_;
  std::uint64_t size_ = 0;
  std::optional<std::uint64_t> stream_position_ = 0;  // where file_ stands; nothing after a short read
};

class SharedStringSink final : public Sink {
 public:
  SharedStringSink(std::shared_ptr<std::string> bytes, bool discard) : bytes_(std::move(bytes)), discard_(discard) {}
  bool Write(const std::uint8_t* data, std::size_t size) override {
    if (!discard_) bytes_->append(reinterpret_cast<const char*>(data), size);
    return true;
  }

 private:
  std::shared_ptr<std::string> bytes_;
  bool discard_;
};

}  // namespace

std::unique_ptr<Source> StreamFileOpener::OpenRead(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  return std::make_unique<StreamFileSource>(std::move(file));
}

std::unique_ptr<Sink> MemoryTempFileService::CreateNew(const std::string& folder, const std::string& name,
                                                       std::string& full_path) {
  full_path = folder;
  // For example, "mem:\temp" and "a.eml" give "mem:\temp\a.eml"; an empty folder gives the name
  // alone.
  if (!full_path.empty() && full_path.back() != '\\' && full_path.back() != '/') full_path += '\\';
  full_path += name;
  // A taken path returns nullptr and leaves its existing bytes as they are.
  if (files_.count(full_path) != 0) return nullptr;
  auto bytes = std::make_shared<std::string>();
  files_[full_path] = bytes;
  return std::make_unique<SharedStringSink>(bytes, discard_bytes);
}

}  // namespace tuvora::mail
