// The "Archives" category: after the record scan of a container file, the unpacker of its
// type opens it and walks its members; each member comes back through IUnpackerNotify, is
// written to a temporary file, scanned like any object (so containers inside containers open
// in turn) and deleted.
//
// State: the notifier of the container scan in progress (nil outside one) and one frame per
// open container, both saved and restored in strict nesting order; only one container scan
// runs at a time. Bounds (engine/api/limits.h): containers open at most kMaxContainerDepth
// deep; one container gives at most kMaxContainerMembers members and kMaxContainerBytes
// bytes. A container or member at a bound gets status::kContainerLimit and is reported.
#pragma once

#include <functional>
#include <string>
#include <vector>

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
    std::string pending_file;  // a member file made but not yet handed back
  };
  std::int32_t Walk(IUnpacker* unpacker, IZarnNotifier* notifier);
  Frame& Current();

  ScanContext& context_;
  UnpackerFactory factory_;
  Ref<IZarnNotifier> current_notifier_;
  std::vector<Frame> frames_;
};

}  // namespace zarnkit
