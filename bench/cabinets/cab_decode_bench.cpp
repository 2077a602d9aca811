// Cabinet decompression benchmark, run under Wine by bench/cabinets/run.sh: every member of
// every cabinet of a folder decompressed through the engine's cabinet reader plug-in
// (unmscab.api, which hands FDI to the system's cabinet.dll) into nothing: no member file is
// written and nothing is scanned, which is the work of `cabextract -t`. Prints the cabinets,
// members and member bytes decompressed and the seconds.
//   zarn_cab_decode_bench ENGINE_FOLDER CORPUS_FOLDER
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_clock.h"
#include "bench/engine/bench_engine.h"
#include "engine/api/unmscab_abi.h"
#include "engine/api/win_text.h"

namespace {

using namespace zarnkit;

// The handle FDI gets for each member: its bytes are counted and dropped.
constexpr INT_PTR kSink = 0x5A4E554C;

struct Totals {
  int members = 0;
  std::uint64_t bytes = 0;
};
Totals g_totals;

void* DIAMONDAPI Alloc(ULONG size) { return std::malloc(size ? size : 1); }
void DIAMONDAPI Free(void* block) { std::free(block); }

INT_PTR DIAMONDAPI Open(char* name, int, int) {
  const HANDLE file = CreateFileW(AnsiToWide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<INT_PTR>(file);
}

UINT DIAMONDAPI Read(INT_PTR handle, void* buffer, UINT count) {
  DWORD got = 0;
  return ReadFile(reinterpret_cast<HANDLE>(handle), buffer, count, &got, nullptr) ? got : static_cast<UINT>(-1);
}

UINT DIAMONDAPI Write(INT_PTR handle, void*, UINT count) {
  if (handle != kSink) return static_cast<UINT>(-1);
  g_totals.bytes += count;
  return count;
}

int DIAMONDAPI Close(INT_PTR handle) {
  if (handle != kSink) CloseHandle(reinterpret_cast<HANDLE>(handle));
  return 0;
}

LONG DIAMONDAPI Seek(INT_PTR handle, LONG offset, int origin) {
  const DWORD method = origin == SEEK_CUR ? FILE_CURRENT : origin == SEEK_END ? FILE_END : FILE_BEGIN;
  const DWORD at = SetFilePointer(reinterpret_cast<HANDLE>(handle), offset, nullptr, method);
  return at == INVALID_SET_FILE_POINTER ? -1 : static_cast<LONG>(at);
}

INT_PTR DIAMONDAPI Notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION) {
  if (type == fdintCOPY_FILE) {
    ++g_totals.members;
    return kSink;
  }
  return type == fdintCLOSE_FILE_INFO ? TRUE : 0;
}

template <typename Function>
Function Entry(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zarn_cab_decode_bench ENGINE_FOLDER CORPUS_FOLDER\n");
    return 2;
  }
  const HMODULE reader = LoadLibraryW((std::wstring(argv[1]) + L"\\unmscab.api").c_str());
  const auto create = reader ? Entry<unmscab::FdiCreateFn>(reader, "FDICreate") : nullptr;
  const auto copy = reader ? Entry<unmscab::FdiCopyFn>(reader, "FDICopy") : nullptr;
  const auto destroy = reader ? Entry<unmscab::FdiDestroyFn>(reader, "FDIDestroy") : nullptr;
  if (!create || !copy || !destroy) {
    std::fprintf(stderr, "cannot load unmscab.api\n");
    return 1;
  }
  ERF error{};
  const HFDI context = create(&Alloc, &Free, &Open, &Read, &Write, &Close, &Seek, unmscab::kCpuUnknown, &error);
  if (!context) {
    std::fprintf(stderr, "FDICreate failed\n");
    return 1;
  }
  const std::vector<std::string> files = bench::CorpusFiles(argv[2]);
  int failed = 0;
  const double seconds = tuvora::bench::Seconds([&] {
    for (const auto& file : files) {
      const std::size_t split = file.find_last_of('\\') + 1;
      std::string name = file.substr(split), folder = file.substr(0, split);
      if (!copy(context, name.data(), folder.data(), 0, &Notify, nullptr, nullptr)) ++failed;
    }
  });
  destroy(context);
  std::printf("cabinets=%zu failed=%d members=%d member_mb=%.2f scan_s=%.3f members_per_s=%.1f mb_per_s=%.2f\n",
              files.size(), failed, g_totals.members, g_totals.bytes / 1e6, seconds, g_totals.members / seconds,
              g_totals.bytes / 1e6 / seconds);
  return failed == 0 ? 0 : 1;
}
