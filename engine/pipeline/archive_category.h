// The "Archives" category: after the record scan of a container file, the unpacker of its
// type opens it and walks its members; each member comes back through IUnpackerNotify, is
// written to a temporary file, scanned like any object (so containers inside containers open
// in turn) and deleted.
//
// State: the notifier of the container scan in progress (nil outside one) and one frame per
// open container, both saved and restored in strict nesting order; only one container scan
// runs at a time. Bounds (engine/api/limits.h): containers of every kind open at most
// kMaxContainerDepth deep (the scan tree's depth, shared with mail files); one container
// gives at most kMaxContainerMembers members and kMaxContainerBytes bytes, one top-level scan
// kMaxScanMembers and kMaxScanBytes. A container or member at a bound gets
// status::kContainerLimit and is reported.
//
// "Clean" means read: an archive member whose file holds another size than its entry
// declares (a reader cut short, or one that wrote its bytes under another name) gets
// status::kContainerBadData. A member's temporary file is made when the member is taken, held
// open with the access its writer leaves room for (TempFile::Access: the reader's by name, or
// the unpacker's own through the handle), read through that handle by the member's scan and
// deleted through it after the scan.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/pipeline/file_facts.h"
#include "engine/pipeline/file_types.h"

namespace zarnkit {

// The unpacker for a type code, or empty for a code without one.
using UnpackerFactory = std::function<Ref<IUnpacker>(std::uint8_t type_code, const std::string& path,
                                                     const std::string& display_name)>;
Ref<IUnpacker> CreateArchiveUnpacker(std::uint8_t type_code, const std::string& path, const std::string& display_name);

class TArchiveFileType final : public TFileType, public IUnpackerNotify {
 public:
  TArchiveFileType(const CategoryInfo& info, ScanContext& context, UnpackerFactory factory = CreateArchiveUnpacker);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return TFileType::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return TFileType::Release(); }

  void STDMETHODCALLTYPE Scan(IFileInfoInternal* object, uint8_t type_code, IZarnNotifier* notifier) override;

  std::int32_t STDMETHODCALLTYPE ExtractQuery(IUnpacker* unpacker, IFileInfoInternal* member) override;
  void STDMETHODCALLTYPE ItemExtracted(IUnpacker* unpacker, IFileInfoInternal* member) override;

 private:
  struct Frame {
    std::uint32_t members = 0;
    std::uint64_t bytes = 0;
    bool at_bound = false;
    // Written by a reader, so its size is checked against the entry; a mail base writes its
    // members itself from a buffer of their declared size (Outlook Express: one byte more).
    bool check_size = true;
    // How the walk's member files are held, for the way its unpacker writes them: asked of the
    // unpacker (and so of its reader) at the walk's first member file, not at every one.
    std::optional<TempFile::Access> member_access;
    // The member file made but not yet handed back, and its member (which points to it).
    std::unique_ptr<TempFile> pending;
    Ref<IFileInfoInternal> pending_member;
    void DropPending();
  };
  std::int32_t Walk(IUnpacker* unpacker, IZarnNotifier* notifier, bool check_size);
  Frame& Current();

  ScanContext& context_;
  UnpackerFactory factory_;
  Ref<IZarnNotifier> current_notifier_;
  std::vector<Frame> frames_;
  // Held from the first member file made in an outermost walk to that walk's end.
  HeldTempFolder temp_folder_;
};

}  // namespace zarnkit
