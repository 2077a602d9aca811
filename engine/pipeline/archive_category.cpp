#include "engine/pipeline/archive_category.h"

#include <windows.h>

#include <algorithm>

#include "common/win32/files/file_removal.h"
#include "engine/api/file_info.h"
#include "engine/api/limits.h"
#include "engine/api/win_text.h"
#include "engine/archives/cabinet_unpacker.h"
#include "engine/archives/mailbase_unpackers.h"
#include "engine/archives/unpackers.h"
#include "engine/pipeline/file_facts.h"

namespace zarnkit {
namespace {

Ref<IFileInfo> PublicView(IFileInfoInternal* object) { return Ref<IFileInfoInternal>(object).As<IFileInfo>(); }

// The member's file goes however it was left: read-only and other attributes cleared first,
// then deleted only when it is still the very file (never a link or what it leads to).
// Clearing is asked only when something is set: under Wine it opens the file once more.
void RemoveMemberFile(const std::string& path) {
  if (path.empty()) return;
  const std::wstring wide = AnsiToWide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != FILE_ATTRIBUTE_ARCHIVE && attributes != FILE_ATTRIBUTE_NORMAL)
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  tuvora::DeleteFoundFile(wide);
}

// The containers this category opens, a row each: the type code the kernel gives their files,
// whether ScanMail lets them be opened (the mail bases) or ScanArchives (the archives and
// cabinets, whose members' sizes are checked too), and the unpacker of their reader.
template <typename Unpacker>
Ref<IUnpacker> MakeUnpacker(const std::string& path, const std::string& display_name) {
  return Ref<IUnpacker>(MakeCounted<Unpacker>(path, display_name));
}

struct Container {
  std::uint8_t type_code;
  bool mail;
  Ref<IUnpacker> (*make)(const std::string& path, const std::string& display_name);
};

constexpr Container kContainers[] = {
    {type_code::kRar, false, &MakeUnpacker<TUnRAR>},       {type_code::kZip, false, &MakeUnpacker<TUnZIP>},
    {type_code::kArj, false, &MakeUnpacker<TUnARJ>},       {type_code::kCab, false, &MakeUnpacker<TUnMSCab>},
    {type_code::kTheBatBase, true, &MakeUnpacker<TUnBAT>}, {type_code::kOeBase, true, &MakeUnpacker<TUnOE>},
    {type_code::kOe4Base, true, &MakeUnpacker<TUnOE4>},
};

// The row of a type code; nullptr for one no reader opens.
const Container* ContainerFor(std::uint8_t type_code) {
  for (const Container& container : kContainers) {
    if (container.type_code == type_code) return &container;
  }
  return nullptr;
}

// The access a member's file is held with, for the way the unpacker writes it.
TempFile::Access MemberFileAccess(IUnpacker* unpacker) {
  auto* common = dynamic_cast<TCommonUnpacker*>(unpacker);
  switch (common ? common->MemberWriting() : MemberWriter::kReaderByName) {
    case MemberWriter::kReaderSharing: return TempFile::Access::kRead;
    case MemberWriter::kReaderThroughHeld:
    case MemberWriter::kUnpacker: return TempFile::Access::kWrite;
    default: return TempFile::Access::kAttributes;
  }
}

// Points an engine record at the file held for it (nullptr: no more).
void PointAt(IFileInfoInternal* member, HeldItemFile* file) {
  if (TFileInfo* record = AsEngineRecord(member)) record->SetHeldFile(file);
}

}  // namespace

void TArchiveFileType::Frame::DropPending() {
  if (pending_member) PointAt(pending_member.Get(), nullptr);
  pending_member.Reset();
  if (pending) pending->Remove();
  pending.reset();
}

Ref<IUnpacker> CreateArchiveUnpacker(std::uint8_t type_code, const std::string& path, const std::string& display_name) {
  const Container* container = ContainerFor(type_code);
  return container ? container->make(path, display_name) : Ref<IUnpacker>();
}

TArchiveFileType::TArchiveFileType(const CategoryInfo& info, ScanContext& context, UnpackerFactory factory)
    : TFileType(info, context), context_(context), factory_(std::move(factory)) {}

HRESULT STDMETHODCALLTYPE TArchiveFileType::QueryInterface(REFIID iid, void** out) {
  if (out != nullptr && IsEqualGUID(iid, IUnpackerNotify::kIid)) {
    *out = static_cast<IUnpackerNotify*>(this);
    AddRef();
    return S_OK;
  }
  return TFileType::QueryInterface(iid, out);
}

void STDMETHODCALLTYPE TArchiveFileType::Scan(IFileInfoInternal* object, uint8_t type_code, IZarnNotifier* notifier) {
  TFileType::Scan(object, type_code, notifier);
  if (object->GetStatus() != status::kClean) return;  // the container's own verdict: not opened
  const Container* container = ContainerFor(type_code);
  if (!container) return;
  const bool on = IsTrue(container->mail ? context_.settings->GetScanMail() : context_.settings->GetScanArchives());
  if (!on) {
    object->SetStatus(status::kContainerOff);
    return;
  }
  if (!context_.tree.CanOpenContainer()) {
    object->SetStatus(status::kContainerLimit);  // nested too deep (or an archive that holds itself)
    return;
  }
  const Ref<IUnpacker> unpacker = factory_(type_code, object->GetPath(), object->GetName());
  if (!unpacker) return;
  // The reader opens the container by its path, with the sharing it chooses.
  if (HeldItemFile* held = HeldFileOf(object)) held->LetReadersOpen();
  object->SetContainerFormat(unpacker->GetFormatName());
  object->SetContainerFlags(object->GetContainerFlags() | container_flags::kOpenedAsContainer);
  if (notifier) notifier->ContainerOpened(PublicView(object).Get());
  std::int32_t result = unpacker->Open();
  if (result == status::kClean) result = Walk(unpacker.Get(), notifier, !container->mail);
  object->SetStatus(result);
}

std::int32_t TArchiveFileType::Walk(IUnpacker* unpacker, IZarnNotifier* notifier, bool check_size) {
  const Ref<IZarnNotifier> saved = current_notifier_;
  current_notifier_ = Ref<IZarnNotifier>(notifier);
  frames_.emplace_back();
  frames_.back().check_size = check_size;
  ++context_.tree.depth;
  auto end_walk = [&] {
    unpacker->Close();
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    frame.DropPending();
    if (frames_.empty()) temp_folder_.Close();
    --context_.tree.depth;
    current_notifier_ = saved;
    return frame.at_bound;
  };
  std::int32_t result = 0;
  try {
    result = unpacker->Extract(this);
  } catch (...) {
    end_walk();
    throw;
  }
  // A walk cut short at a bound says so, also when it ended as an abort or cleanly.
  if (end_walk() && (result == status::kClean || result == status::kAborted)) result = status::kContainerLimit;
  return result;
}

TArchiveFileType::Frame& TArchiveFileType::Current() {
  if (frames_.empty()) frames_.emplace_back();  // called outside a walk: a frame of its own
  return frames_.back();
}

std::int32_t STDMETHODCALLTYPE TArchiveFileType::ExtractQuery(IUnpacker* unpacker, IFileInfoInternal* member) {
  Frame& frame = Current();
  std::int32_t answer = extract_query::kExtract;
  const std::string name = member->GetName();
  member->SetName((std::string(unpacker->GetDisplayName()) + context_.settings->GetNameSeparator() + name).c_str());
  const Ref<IFileInfo> view = PublicView(member);
  if (current_notifier_) {
    if (IsTrue(current_notifier_->Terminated())) {
      answer = extract_query::kAbort;
      member->SetStatus(status::kAborted);
    } else if (!IsTrue(current_notifier_->BeforeExtract(view.Get()))) {
      answer = extract_query::kSkip;
      member->SetStatus(status::kSkipped);
    }
  }
  if (answer != extract_query::kExtract) return answer;
  if (member->GetSize() == 0) member->SetStatus(status::kEmptyMember);
  if (member->GetItemFlags() & item_flags::kFromPreviousVolume) member->SetStatus(status::kMemberInPreviousVolume);
  if (member->GetItemFlags() & item_flags::kEncrypted) member->SetStatus(status::kMemberEncrypted);
  const bool container_full = ++frame.members > limits::kMaxContainerMembers || frame.at_bound;
  const std::int64_t declared = member->GetStatus() == status::kClean ? member->GetSize() : 0;
  const bool scan_full = !context_.tree.AdmitMember(static_cast<std::uint64_t>(std::max<std::int64_t>(declared, 0)));
  if (container_full || scan_full) {
    frame.at_bound = true;
    member->SetStatus(status::kContainerLimit);
  }
  if (member->GetStatus() != status::kClean) return extract_query::kSkip;
  // The file is made (CREATE_NEW) only for a member that will be written, so a skip or an
  // abort leaves nothing behind; a file made for a member never handed back goes with the
  // next one or the walk.
  frame.DropPending();
  if (!frame.member_access) frame.member_access = MemberFileAccess(unpacker);
  const std::string temp_folder = context_.settings->GetTempFolder();
  frame.pending = std::make_unique<TempFile>(temp_folder, name, unpacker->GetFormatName(), *frame.member_access,
                                             temp_folder_.For(temp_folder));
  member->SetPath(frame.pending->path().c_str());
  // An unpacker that writes the member itself writes it through the handle held on it.
  if (!frame.pending->path().empty()) {
    PointAt(member, frame.pending.get());
    frame.pending_member = Ref<IFileInfoInternal>(member);
  }
  return answer;
}

void STDMETHODCALLTYPE TArchiveFileType::ItemExtracted(IUnpacker*, IFileInfoInternal* member) {
  Current();
  // Taken out of the frame: a nested container's walk adds frames (and may move them)
  // during the scan. It deletes the member's file however this call ends.
  Frame& frame = frames_.back();
  const std::string path = member->GetPath();
  std::unique_ptr<TempFile> file;
  if (!path.empty() && frame.pending && frame.pending->path() == path) {
    file = std::move(frame.pending);
    frame.pending_member.Reset();
  }
  struct Owned {  // the member's file goes however this call ends, held or by its path
    IFileInfoInternal* member;
    const std::string& path;
    std::unique_ptr<TempFile>& file;
    ~Owned() {
      PointAt(member, nullptr);
      if (file)
        file->Remove();
      else
        RemoveMemberFile(path);  // a file the category did not make for this member: the checked delete
    }
  } owned{member, path, file};
  PointAt(member, file.get());
  // What was written decides the status the client hears first, with AfterExtract.
  if (member->GetStatus() == status::kClean && !path.empty()) {
    // A reader that wrote the file by name without sharing it: the file is opened again now,
    // as the very file made; one it no longer is was not written here.
    if (file && !file->OpenForReading()) member->SetStatus(status::kContainerBadData);
    LARGE_INTEGER size{};
    const HANDLE read = file ? file->ReadHandle() : nullptr;
    const std::int64_t written = read ? (GetFileSizeEx(read, &size) ? size.QuadPart : -1) : FileSizeAt(path);
    // A member continued in the next volumes declares the bytes of its first part: written
    // whole through them it holds more, and that is its size.
    const bool continued = member->GetItemFlags() & item_flags::kContinuesInNextVolume;
    if (continued && written > member->GetSize()) member->SetSize(written);
    if (frame.check_size && written != member->GetSize()) member->SetStatus(status::kContainerBadData);
    frame.bytes += static_cast<std::uint64_t>(std::max<std::int64_t>(written, 0));
    const bool scan_full = !context_.tree.AddBytes(static_cast<std::uint64_t>(std::max<std::int64_t>(written, 0)));
    if (frame.bytes > limits::kMaxContainerBytes || scan_full) {
      frame.at_bound = true;
      if (member->GetStatus() == status::kClean) member->SetStatus(status::kContainerLimit);
    }
  }
  const Ref<IFileInfo> view = PublicView(member);
  if (current_notifier_) current_notifier_->AfterExtract(view.Get());
  if (member->GetStatus() == status::kClean)
    context_.scan_object(member, current_notifier_.Get());
  else if (current_notifier_)
    current_notifier_->AfterScan(view.Get());
}

}  // namespace zarnkit
