// Structured-storage documents for the engine's tests, made and read through the system's own
// storage: macro streams in a Macros\VBA storage, as office programs keep them.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarnkit::testing {

struct Stream {
  std::wstring name;
  std::string bytes;  // empty: a sub-storage of that name
};

// A document with the given macro streams in Macros\VBA (none: no Macros storage).
inline void MakeDocument(const std::wstring& path, const std::vector<Stream>& streams, bool with_macros = true) {
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
  IStream* text = nullptr;
  ASSERT_EQ(root->CreateStream(L"WordDocument", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &text), S_OK);
  text->Write("document text", 13, nullptr);
  text->Release();
  if (with_macros) {
    IStorage* macros = nullptr;
    IStorage* vba = nullptr;
    ASSERT_EQ(root->CreateStorage(L"Macros", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &macros), S_OK);
    ASSERT_EQ(macros->CreateStorage(L"VBA", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &vba), S_OK);
    for (const Stream& s : streams) {
      if (s.bytes.empty()) {  // a storage, not a stream
        IStorage* inner = nullptr;
        ASSERT_EQ(vba->CreateStorage(s.name.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &inner), S_OK);
        inner->Release();
        continue;
      }
      IStream* stream = nullptr;
      ASSERT_EQ(vba->CreateStream(s.name.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
      ULONG wrote = 0;
      stream->Write(s.bytes.data(), static_cast<ULONG>(s.bytes.size()), &wrote);
      stream->Release();
    }
    vba->Release();
    macros->Release();
  }
  root->Release();
}

// Is there still a Macros storage in the document?
inline bool HasMacros(const std::wstring& path) {
  IStorage* root = nullptr;
  if (StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root) != S_OK) return false;
  IStorage* macros = nullptr;
  const bool found = root->OpenStorage(L"Macros", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &macros) == S_OK;
  if (macros) macros->Release();
  root->Release();
  return found;
}

}  // namespace zarnkit::testing
