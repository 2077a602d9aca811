#include "engine/mail/portable_services.h"

namespace tuvora::mail {

namespace {

class StreamFileSource final : public PositionedSource {
 public:
  explicit StreamFileSource(std::ifstream file) : file_(std::move(file)) {
    file_.seekg(0, std::ios::end);
    size_ = static_cast<std::int64_t>(file_.tellg());
    file_.seekg(0, std::ios::beg);
  }
  std::size_t Read(char* out, std::size_t count) override {
    if (position_ >= size_) return 0;
    if (position_ != stream_position_) {
      file_.clear();
      file_.seekg(position_);
    }
    file_.read(out, static_cast<std::streamsize>(count));
    const auto got = static_cast<std::size_t>(file_.gcount());
    position_ += static_cast<std::int64_t>(got);
    stream_position_ = file_ ? position_ : -1;
    if (got == 0 && !file_.eof()) throw MailIoError("file read failed");
    return got;
  }
 private:
  std::ifstream file_;
  std::int64_t stream_position_ = 0;  // where file_ stands; -1 after a short read
};

class SharedStringSink final : public ByteSink {
 public:
  SharedStringSink(std::shared_ptr<std::string> bytes, bool discard) : bytes_(std::move(bytes)), discard_(discard) {}
  void Write(std::string_view bytes) override {
    if (!discard_) bytes_->append(bytes);
  }

 private:
  std::shared_ptr<std::string> bytes_;
  bool discard_;
};

}  // namespace

std::unique_ptr<ByteSource> StreamFileOpener::OpenRead(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  return std::make_unique<StreamFileSource>(std::move(file));
}

std::unique_ptr<ByteSink> MemoryTempFileService::CreateNew(const std::string& folder, const std::string& name,
                                                           std::string& full_path) {
  full_path = folder;
  if (!full_path.empty() && full_path.back() != '\\' && full_path.back() != '/') full_path += '\\';
  full_path += name;
  if (files_.count(full_path) != 0) return nullptr;
  auto bytes = std::make_shared<std::string>();
  files_[full_path] = bytes;
  return std::make_unique<SharedStringSink>(bytes, discard_bytes);
}

}  // namespace tuvora::mail
