// The cabinet unpacker: its walk is FDI's copy routine, which calls back into it for memory,
// file access and every member (unmscab.api passes the calls on to the system's FDI).
//
// Lifecycle: created for one cabinet, opened (a decompression context), walked once, closed
// (the context destroyed), released. The member FDI announced is current from its copy-file
// notification to its close-file notification or the end of the walk. Single-threaded.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "engine/api/unmscab_abi.h"
#include "engine/archives/unpackers.h"

namespace zarnkit {

class TUnMSCab final : public TReaderUnpacker {
 public:
  TUnMSCab(const std::string& archive_path, const std::string& display_name)
      : TReaderUnpacker(archive_path, display_name, "MSCAB", ArchiveReader::kCab) {}
  ~TUnMSCab() override;
  std::int32_t STDMETHODCALLTYPE Open() override;
  std::int32_t STDMETHODCALLTYPE Extract(IUnpackerNotify* notify) override;
  void STDMETHODCALLTYPE Close() override;
  // FDI's copy writes each member through the callbacks, into the file the category holds.
  MemberWriter MemberWriting() override { return MemberWriter::kUnpacker; }

  // FDI's notification callback; user is the unpacker of the walk (FDICopy's user value).
  static INT_PTR DIAMONDAPI Notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION record);

 private:
  // One run of FDI's copy over the cabinet; false when FDI gave up before its end.
  bool Copy(unmscab::FdiCopyFn copy, const std::string& name, const std::string& folder);
  INT_PTR OnCopyFile(const FDINOTIFICATION& record);
  INT_PTR OnCloseFile(const FDINOTIFICATION& record);
  INT_PTR OnNextCabinet(const FDINOTIFICATION& record);
  // Reports the current member with `status` (its file, when FDI wrote one, goes with it).
  void Report(std::int32_t status);
  void DropMemberFile();

  HFDI context_ = nullptr;
  ERF error_{};
  IUnpackerNotify* notify_ = nullptr;
  Ref<IFileInfoInternal> current_;
  // The current member's file, while FDI writes it (closed by us when FDI gives up on it).
  INT_PTR member_file_ = -1;
  // The current member was reported as given up (its next cabinet is missing): a close-file
  // notification FDI still sends for it must not report (and scan) its partial file again.
  bool given_up_ = false;
  bool aborted_ = false;  // the client asked to stop
  // After FDI gave up on damaged data, a second run only names the members: those the first
  // run never reached are reported as lost.
  bool naming_only_ = false;
  std::uint32_t named_ = 0;         // copy-file notifications of this run
  std::uint32_t named_before_ = 0;  // of the first run
  // A fault in a callback (the client's, or ours): it must not unwind through the system's
  // decompressor, so the copy stops at it and it is raised again after FDI has returned.
  std::exception_ptr fault_;
};

}  // namespace zarnkit
