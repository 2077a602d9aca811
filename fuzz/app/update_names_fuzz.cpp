// Putting downloads in place at start, with the update folder holding names
// any server could have sent (UTF-16 units): only a base, a text or a library
// (by the extension after the last dot, any case) is copied, a base only when
// its bytes are signed, a library only when its signer is trusted and only into
// the program folder, each under its own name; every file found is deleted from
// the update folder once, and nothing else is touched. An update folder that is
// the program folder (any letter case, one final backslash on either) or none
// at all touches nothing, and neither does a folder that cannot be listed.
//
// The input (fuzz_input.h's Reader): a flags byte (bit 0: the folder cannot be
// listed; bit 1: the update folder is spelled as the program folder; bit 2: it
// is empty), then entries: a byte (bit 0: a folder; bit 1: its bytes are
// signed; bit 2: its signer is trusted) and the name as UTF-16 units (a name
// listed before, in any letter case, is left out as a folder would).
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/core/update_apply.h"
#include "common/utf16_text.h"
#include "fuzz/common/fuzz_input.h"

using namespace tuvora;
using namespace tuvora::app;

namespace {

struct Entry {
  UpdateEntry listed;
  bool isSigned = false;
  bool trusted = false;
};

class RecordingFiles final : public UpdateFileSystem {
 public:
  bool listable = true;
  std::vector<Entry> entries;
  std::vector<std::wstring> copied, deleted;
  int pumps = 0;

  const Entry* ByPath(const std::wstring& folder, const std::wstring& path) const {
    for (const Entry& entry : entries) {
      if (!entry.listed.isFolder && folder + entry.listed.name == path) return &entry;
    }
    return nullptr;
  }

  bool List(const std::wstring&, std::vector<UpdateEntry>& listed) override {
    for (const Entry& entry : entries) listed.push_back(entry.listed);
    return listable;
  }
  bool CopyOver(const std::wstring& from, const std::wstring& to, const Accept& accept) override {
    const Entry* entry = ByPath(folders.updateDir, from);
    if (entry == nullptr) std::abort();  // only what the folder holds is copied
    if (accept && !accept(entry->isSigned ? "signed" : "unsigned")) return false;
    copied.push_back(to);
    return true;
  }
  bool Delete(const std::wstring& path) override {
    deleted.push_back(path);
    return true;
  }
  void Pump() override { ++pumps; }

  UpdateFolders folders;
};

class EntryTrust final : public LibraryTrust, public BaseTrust {
 public:
  explicit EntryTrust(const RecordingFiles& files) : files_(files) {}
  bool Trusted(const std::wstring& path) override {
    const Entry* entry = files_.ByPath(files_.folders.updateDir, path);
    if (entry == nullptr) std::abort();
    return entry->trusted;
  }
  bool Signed(std::string_view bytes) override { return bytes == "signed"; }

 private:
  const RecordingFiles& files_;
};

std::wstring AsciiUpper(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader input(data, size);
  const uint8_t flags = input.Byte();
  RecordingFiles files;
  files.listable = !(flags & 1);
  files.folders = {L"C:\\Tuvora\\", L"C:\\Tuvora\\Update\\", L"C:\\Tuvora\\Base\\"};
  if (flags & 2) files.folders.updateDir = L"c:\\TUVORA";
  if (flags & 4) files.folders.updateDir.clear();
  while (!input.empty()) {
    const uint8_t kind = input.Byte();
    Entry entry;
    entry.listed = {WideFromUtf16(input.Units()), (kind & 1) != 0};
    entry.isSigned = (kind & 2) != 0;
    entry.trusted = (kind & 4) != 0;
    // A folder lists each name once, whatever its letter case.
    bool listed = false;
    for (const Entry& earlier : files.entries) listed |= AsciiUpper(earlier.listed.name) == AsciiUpper(entry.listed.name);
    if (!listed) files.entries.push_back(entry);
  }
  EntryTrust trust(files);
  const UpdateApplyOutcome outcome = ApplyDownloadedUpdates(files.folders, files, trust, trust);

  const UpdateFolders& folders = files.folders;
  if (folders.updateDir.empty() || (flags & 2)) {
    if (outcome != UpdateApplyOutcome::kSameFolder) std::abort();
  } else if (!files.listable) {
    if (outcome != UpdateApplyOutcome::kFolderMissing) std::abort();
  } else if (outcome != UpdateApplyOutcome::kApplied) {
    std::abort();
  }
  if (outcome != UpdateApplyOutcome::kApplied) {
    if (!files.copied.empty() || !files.deleted.empty() || files.pumps != 0) std::abort();
    return 0;
  }
  if (files.pumps != static_cast<int>(files.entries.size())) std::abort();
  // What each entry must have caused, in the folder's order.
  std::vector<std::wstring> copies, deletions;
  for (const Entry& entry : files.entries) {
    if (entry.listed.isFolder) continue;
    const std::wstring& name = entry.listed.name;
    const size_t dot = name.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : AsciiUpper(name.substr(dot));
    if (UpperExtension(name) != extension) std::abort();
    if ((extension == L".AVB" && entry.isSigned) || extension == L".TXT") copies.push_back(folders.baseDir + name);
    if (extension == L".DLL" && entry.trusted) copies.push_back(folders.appDir + name);
    deletions.push_back(folders.updateDir + name);
  }
  if (files.copied != copies || files.deleted != deletions) std::abort();
  return 0;
}
