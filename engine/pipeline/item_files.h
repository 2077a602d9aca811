// Temporary files of the items a container category hands to the dispatcher: filled once, then
// read and deleted only as the very file that was made (never a link put in its place, nor
// what it leads to).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/win32/owned_handle.h"
#include "engine/api/file_info.h"
#include "engine/pipeline/file_facts.h"

namespace zarnkit {

// Copies up to `count` bytes of `source` from `offset` to the file position of `to`; the
// number of bytes copied, or -1 when a file fails.
std::int64_t CopyFileRange(const std::string& source, std::uint64_t offset, std::uint64_t count, HANDLE to);

// Points an item's engine record at the file held for it while the scope lasts (its scan).
class HeldFileScope {
 public:
  HeldFileScope(IFileInfoInternal* item, HeldItemFile* file) : record_(AsEngineRecord(item)) {
    if (record_) record_->SetHeldFile(file);
  }
  ~HeldFileScope() {
    if (record_) record_->SetHeldFile(nullptr);
  }
  HeldFileScope(const HeldFileScope&) = delete;
  HeldFileScope& operator=(const HeldFileScope&) = delete;

 private:
  TFileInfo* record_;
};

// One temporary file that holds item after item of one container scan (the bodies of its
// messages, say): made once with CREATE_NEW and held from then on, written and read through
// a handle opened again from the held one (checked to be the file made) and deleted through
// it with the object. Each item costs one rewrite, not a file made, opened and deleted again.
class ReusedItemFile final : public HeldItemFile {
 public:
  ReusedItemFile(std::string temp_folder, std::string prefix);
  ReusedItemFile(const ReusedItemFile&) = delete;
  ReusedItemFile& operator=(const ReusedItemFile&) = delete;

  // The file's path, made at the first call; empty when it cannot be made.
  const std::string& Path();
  // Makes the file hold exactly `lines`, each followed by CR LF; false when that fails.
  bool Write(const std::vector<std::string>& lines);
  // Empties the file (an item that was declined leaves nothing of the one before).
  void Clear();

  // The handle items are written and read through.
  HANDLE ReadHandle() override { return writer_.valid() ? writer_.get() : nullptr; }
  HANDLE WriteHandle() override { return nullptr; }
  // Closes that handle (a reader may ask for no sharing of writes); the next item opens it again.
  void LetReadersOpen() override { writer_.reset(); }

 private:
  bool OpenWriter();

  std::string temp_folder_;
  std::string prefix_;
  TempFile file_;
  tuvora::win32::KernelHandle writer_;
  std::uint64_t size_ = 0;  // bytes the file holds
  bool made_ = false;
};

}  // namespace zarnkit
