// What the engine benchmarks share: a clock, and Zarnkit4.dll loaded from a folder with its
// engine interface taken through GetZarnkit.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/counted.h"
#include "engine/api/win_text.h"
#include "engine/api/zarnkit.h"

namespace zarnkit::bench {

inline double Seconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The ANSI paths of the files directly in `folder` (not its sub-folders), as the engine takes them.
inline std::vector<std::string> CorpusFiles(const std::wstring& folder) {
  std::vector<std::string> files;
  WIN32_FIND_DATAW found;
  const std::wstring corpus = folder + L"\\";
  const HANDLE find = FindFirstFileW((corpus + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(WideToAnsi(corpus + found.cFileName));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return files;
}

// Zarnkit4.dll of `folder`; freed with the object, after every interface is released.
class LoadedEngine {
 public:
  explicit LoadedEngine(const std::wstring& folder)
      : library_(LoadLibraryW((folder + L"\\Zarnkit4.dll").c_str())) {
    if (!library_) {
      std::fprintf(stderr, "cannot load Zarnkit4.dll\n");
      return;
    }
    const auto get = reinterpret_cast<GetZarnkitFn>(reinterpret_cast<void*>(GetProcAddress(library_, "GetZarnkit")));
    if (get) get(engine_.Put());
  }
  ~LoadedEngine() {
    engine_.Reset();
    if (library_) FreeLibrary(library_);
  }
  LoadedEngine(const LoadedEngine&) = delete;
  LoadedEngine& operator=(const LoadedEngine&) = delete;

  IZarnkit* get() const { return engine_.Get(); }
  Ref<IZarnSettings> Settings() const {
    Ref<IZarnSettings> settings;
    engine_->GetSettings(settings.Put());
    return settings;
  }

 private:
  HMODULE library_;
  Ref<IZarnkit> engine_;
};

}  // namespace zarnkit::bench
