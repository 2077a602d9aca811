// The scanned-object record, TFileInfo: one per object the engine examines (a file the
// client names, a container member, a mail part, a macro stream). The engine fills it
// through IFileInfoInternal; the client reads it through IFileInfo in its notifier.
#pragma once

#include <optional>
#include <string>

#include "engine/api/counted.h"
#include "engine/api/plugin_abi.h"
#include "engine/api/zarnkit.h"

namespace zarnkit {

// A file the engine made for an object it scans (a container's member, a mail item) and holds
// open from its making to its deletion, so that what is read and deleted is the very file
// made, whatever is put at its path meanwhile. Owned by the category that made it; an
// object's record points to it only while the object is extracted and scanned.
class HeldItemFile {
 public:
  // A handle on that file with read access; nullptr when there is none (the file is then read
  // by its path).
  virtual HANDLE ReadHandle() = 0;
  // A handle to write the file through, for an unpacker that writes its members itself;
  // nullptr when the file is written by name.
  virtual HANDLE WriteHandle() = 0;
  // From now on any reader may open the file by its path, whatever sharing it asks for (a
  // container's reader opens its archive so, a document's storage opens for writing and shares
  // nothing): the handle kept takes no part in sharing, and ReadHandle answers nullptr. Called
  // before a container category opens the object by its path.
  virtual void LetReadersOpen() = 0;

 protected:
  ~HeldItemFile() = default;
};

class TFileInfo final : public Counted<IFileInfoInternal, IFileInfo> {
 public:
  // Answered only by records of this library: QueryInterface(kSelfIid) gives the TFileInfo*
  // without a reference added. Lets Disinfect refuse objects the engine did not create.
  static constexpr GUID kSelfIid = {0x5C0B3E47, 0x1D2A, 0x4F6B, {0x9E, 0x61, 0x2B, 0x7A, 0xD4, 0x05, 0x33, 0xC8}};

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

  // IFileInfoInternal setters
  void STDMETHODCALLTYPE SetStatus(std::int32_t status) override { status_ = status; }
  void STDMETHODCALLTYPE SetContainerFormat(const char* format) override { container_format_ = Text(format); }
  void STDMETHODCALLTYPE SetContainerFlags(std::uint32_t flags) override { container_flags_ = flags; }
  void STDMETHODCALLTYPE SetAttributes(std::uint32_t attributes) override { attributes_ = attributes; }
  void STDMETHODCALLTYPE SetDateTime(std::uint32_t dos_date_time) override { date_time_ = dos_date_time; }
  void STDMETHODCALLTYPE SetSize(std::int64_t size) override { size_ = size; }
  void STDMETHODCALLTYPE SetName(const char* name) override { name_ = Text(name); }
  void STDMETHODCALLTYPE SetItemFlags(std::uint32_t flags) override { item_flags_ = flags; }
  void STDMETHODCALLTYPE SetPath(const char* path) override { path_ = Text(path); }
  void STDMETHODCALLTYPE SetRecord(SignatureRecord record) override { record_ = record; }
  // Getters of both interfaces
  const char* STDMETHODCALLTYPE GetName() override { return name_.c_str(); }
  std::int64_t STDMETHODCALLTYPE GetSize() override { return size_; }
  std::uint32_t STDMETHODCALLTYPE GetDateTime() override { return date_time_; }
  std::uint32_t STDMETHODCALLTYPE GetAttributes() override { return attributes_; }
  std::uint32_t STDMETHODCALLTYPE GetContainerFlags() override { return container_flags_; }
  const char* STDMETHODCALLTYPE GetContainerFormat() override { return container_format_.c_str(); }
  std::int32_t STDMETHODCALLTYPE GetStatus() override { return status_; }
  const char* STDMETHODCALLTYPE GetMalwareName() override;
  std::uint32_t STDMETHODCALLTYPE GetItemFlags() override { return item_flags_; }
  const char* STDMETHODCALLTYPE GetPath() override { return path_.c_str(); }
  void STDMETHODCALLTYPE GetRecord(SignatureRecord* result) override {
    if (result) *result = record_;
  }

  // The identity of the file the kernel read when the object was last scanned (none before a
  // scan, or when the kernel tells none): a disinfection acts only on that very file.
  const std::optional<FileIdentity>& scanned_identity() const { return scanned_identity_; }
  void SetScannedIdentity(const std::optional<FileIdentity>& identity) { scanned_identity_ = identity; }

  // The file the engine holds for this object while it is extracted and scanned (not owned);
  // nullptr for a file a client named or one read by its path.
  HeldItemFile* held_file() const { return held_file_; }
  void SetHeldFile(HeldItemFile* file) { held_file_ = file; }

 private:
  static std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

  // Fields in their declared order; a new record is all zero / empty.
  std::string name_;
  std::string path_;
  std::int64_t size_ = 0;
  std::uint32_t date_time_ = 0;
  std::uint32_t attributes_ = 0;
  std::uint32_t item_flags_ = 0;
  std::uint32_t container_flags_ = 0;
  std::string container_format_;
  std::string display_name_;
  std::int32_t status_ = 0;
  SignatureRecord record_{};
  std::optional<FileIdentity> scanned_identity_;
  HeldItemFile* held_file_ = nullptr;
};

// The held file of an engine record, or nullptr.
HeldItemFile* HeldFileOf(IUnknown* object);

// The scanned identity of an engine record (none for an object the engine did not make).
std::optional<FileIdentity> ScannedIdentityOf(IUnknown* object);

// A new, empty scanned-object record.
Ref<IFileInfoInternal> CreateFileInfo();

// The engine's record behind a client's IFileInfo, or nullptr for an object it did not make.
TFileInfo* AsEngineRecord(IUnknown* object);

// The translation file beside the engine library, and its section.
constexpr wchar_t kMalwareNameFile[] = L"Ostrix5.Ini";
constexpr wchar_t kMalwareNameSection[] = L"MalwareName";

}  // namespace zarnkit
