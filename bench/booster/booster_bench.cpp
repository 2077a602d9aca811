// The booster's benchmarks (not tests):
//   booster_bench idle [seconds]   processor time TuvoraBooster.exe takes while
//                                  idle, against a bare window program started
//                                  beside it (default 60 s)
//   booster_bench flush [blocks]   the shared flush (zero fill, held blocks,
//                                  a message pump per block) against a plain
//                                  commit-and-free loop of the same blocks, each
//                                  in a fresh process: time and peak commit
//                                  (default 1024 blocks, bounded by what the
//                                  machine can spare)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/bench_clock.h"
#include "common/booster_window.h"
#include "common/memory_flush.h"
#include "common/memory_math.h"
#include "common/win32/memory/memory_system.h"

namespace {

using namespace tuvora;

// Answers this executable's folder with its final separator kept, so a file name can be appended
// directly. If the path holds no separator, find_last_of gives npos, npos + 1 wraps to 0, and the
// result is empty.
std::wstring OwnFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir = path;
  return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

// Starts exe with its path quoted as the first word of the command line. On failure it reports to
// stderr and answers a zeroed PROCESS_INFORMATION, whose null hProcess is what callers test.
PROCESS_INFORMATION Start(const std::wstring& exe, const std::wstring& arguments = L"") {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // CreateProcessW may write into the command line buffer, so it must be a mutable string passed
  // through data() and not a literal.
  std::wstring command = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    std::fwprintf(stderr, L"cannot start %ls\n", exe.c_str());
    return {};
  }
  // Only the process handle is used later, so the thread handle is closed here instead of being
  // kept open.
  CloseHandle(info.hThread);
  return info;
}

// FILETIME counts 100 ns units, so kernel plus user time divided by 1e7 gives seconds: 25,000,000
// units give 2.5 s. A failed query counts as 0 s.
double CpuSeconds(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](FILETIME t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// Polls every 50 ms for a top-level window with exactly this title, up to 400 tries (about 20 s),
// and answers nullptr if none appears.
HWND WaitForWindow(const wchar_t* title) {
  for (int i = 0; i < 400; ++i) {
    if (HWND window = FindWindowW(nullptr, title)) return window;
    Sleep(50);
  }
  return nullptr;
}

int Idle(int seconds) {
  const std::wstring dir = OwnFolder();
  PROCESS_INFORMATION booster = Start(dir + L"TuvoraBooster.exe");
  PROCESS_INFORMATION peer = Start(dir + L"bench_bare_window.exe");
  if (!booster.hProcess || !peer.hProcess) return 1;
  // Only the booster's window is required. Waiting for the peer's window lets its start-up finish
  // before the idle span is measured.
  HWND window = WaitForWindow(kBoosterWindowTitle);
  WaitForWindow(L"Tuvora bare peer");
  if (!window) return 1;
  // Start-up is not idle time: measure from here.
  const double boosterStart = CpuSeconds(booster.hProcess), peerStart = CpuSeconds(peer.hProcess);
  const memory::MemInfo before = memory::ComputeMemInfo(memory::ReadMemoryStatus());
  // The percentages below divide by this measured span, not by the requested seconds, so an
  // oversleep does not inflate them.
  const double wall = bench::Seconds([&] { Sleep(static_cast<DWORD>(seconds) * 1000); });
  const double boosterCpu = CpuSeconds(booster.hProcess) - boosterStart;
  const double peerCpu = CpuSeconds(peer.hProcess) - peerStart;
  // The booster is closed through its registered message, with kBoosterCloseCode as wParam, and
  // given up to 10 s to exit. The peer has no such message and is simply terminated.
  PostMessageW(window, RegisterWindowMessageW(kBoosterRestartMessageName), kBoosterCloseCode, 0);
  WaitForSingleObject(booster.hProcess, 10000);
  TerminateProcess(peer.hProcess, 0);
  std::wprintf(L"idle over %.1f s (free memory %d %% at the start, the booster flushes under 50 %%):\n", wall,
               before.freePercent);
  std::wprintf(L"  TuvoraBooster      %.3f s of processor time = %.3f %% of one core\n", boosterCpu,
               100.0 * boosterCpu / wall);
  std::wprintf(L"  bare window peer   %.3f s of processor time = %.3f %% of one core\n", peerCpu,
               100.0 * peerCpu / wall);
  // A peer that used no measurable time would make the ratio a division by zero, so the line is
  // left out then.
  if (peerCpu > 0) std::wprintf(L"  ratio booster/peer %.2f\n", boosterCpu / peerCpu);
  CloseHandle(booster.hProcess);
  CloseHandle(peer.hProcess);
  return 0;
}

// The private memory this process has committed, by a walk of its address
// space (Wine keeps no commit figure in the process counters).
std::uint64_t CommittedBytes() {
  std::uint64_t total = 0;
  MEMORY_BASIC_INFORMATION info{};
  // The walk starts at address null and steps one region at a time until VirtualQuery fails beyond
  // the top of the address space.
  for (const char* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;
       at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    // Only committed private regions count, so mapped images and files are not included.
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
  }
  return total;
}

// Pumps after every block, as the booster does; notes the commit when every block is held.
class PumpEveryBlock final : public memory::FlushObserver {
 public:
  void BlockDone(memory::FlushPhase phase, std::int64_t index, std::int64_t count) override {
    // At the last Commit-phase block all blocks are held at once, so the commit read there is the
    // flush's peak.
    if (phase == memory::FlushPhase::Commit && index == count - 1) peak = CommittedBytes();
    // Drains every pending message of this thread before the next block, as the booster's own pump
    // would.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  std::uint64_t peak = 0;
};

// One flush in this process; prints "seconds peak-commit-bytes".
int FlushChild(const std::wstring& kind, std::int64_t blocks) {
  // held keeps every plain block committed until all are allocated, so that loop also reaches a
  // peak before anything is freed.
  std::vector<void*> held;
  std::uint64_t peak = 0;
  const double seconds = bench::Seconds([&] {
    // Any kind other than "shared" runs the plain loop.
    if (kind == L"shared") {
      memory::VirtualBlocks source;
      PumpEveryBlock pump;
      memory::FlushMemory(source, blocks, pump);
      peak = pump.peak;
    } else {
      held.reserve(static_cast<std::size_t>(blocks));
      for (std::int64_t i = 0; i < blocks; ++i) {
        void* block = VirtualAlloc(nullptr, memory::kFlushBlockBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        // A refused allocation ends the loop early, so the plain loop may hold fewer blocks than
        // asked.
        if (!block) break;
        // Writing zeros touches every page, making the commit resident, the same as the shared
        // flush's zero fill.
        std::memset(block, 0, memory::kFlushBlockBytes);
        held.push_back(block);
      }
      peak = CommittedBytes();
      for (void* block : held) VirtualFree(block, 0, MEM_RELEASE);
    }
  });
  // RunChild parses exactly these two numbers, so this format and its sscanf must stay in step.
  std::printf("%.6f %llu\n", seconds, static_cast<unsigned long long>(peak));
  return 0;
}

bool RunChild(const std::wstring& kind, std::int64_t blocks, double& seconds, double& peakMiB) {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  // The pipe is created inheritable so the child can take the write end as its stdout.
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  // The read end is then made non-inheritable, so only the write end reaches the child.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring command = L"\"" + std::wstring(exe) + L"\" flush-child " + kind + L" " + std::to_wstring(blocks);
  PROCESS_INFORMATION info{};
  const BOOL started =
      CreateProcessW(exe, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  // The parent's copy of the write end is closed right away. Otherwise ReadFile would never report
  // end of file after the child exits, and the loop below would block.
  CloseHandle(write);
  if (!started) {
    CloseHandle(read);
    return false;
  }
  std::string output;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
  WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  CloseHandle(read);
  unsigned long long peak = 0;
  // If either number is missing, the run counts as failed.
  if (std::sscanf(output.c_str(), "%lf %llu", &seconds, &peak) != 2) return false;
  peakMiB = static_cast<double>(peak) / static_cast<double>(memory::kMiB);
  return true;
}

int Flush(std::int64_t wanted) {
  const memory::MemoryStatus status = memory::ReadMemoryStatus();
  // The request is capped by what the machine can spare. For example, asking 1024 when 600 can be
  // spared runs 600.
  const std::int64_t blocks = std::min(wanted, memory::SpareBlockCount(status));
  std::wprintf(L"flush of %lld blocks of 1 MiB (asked %lld; %llu MiB free, the machine spares %lld):\n",
               static_cast<long long>(blocks), static_cast<long long>(wanted),
               static_cast<unsigned long long>(status.availPhys >> 20),
               static_cast<long long>(memory::SpareBlockCount(status)));
  // Two rounds in alternating order; the faster of each is reported.
  double sharedSeconds = 1e300, sharedPeak = 0, plainSeconds = 1e300, plainPeak = 0;
  // Round 0 runs shared then plain, round 1 plain then shared, so each kind runs first once.
  for (int round = 0; round < 2; ++round) {
    for (const wchar_t* kind : round == 0 ? std::vector<const wchar_t*>{L"shared", L"plain"}
                                          : std::vector<const wchar_t*>{L"plain", L"shared"}) {
      double seconds = 0, peak = 0;
      if (!RunChild(kind, blocks, seconds, peak)) {
        std::fwprintf(stderr, L"a flush child failed\n");
        return 1;
      }
      const bool shared = std::wstring(kind) == L"shared";
      double& best = shared ? sharedSeconds : plainSeconds;
      // Time keeps the faster round, while the peak keeps the last round's value.
      best = std::min(best, seconds);
      (shared ? sharedPeak : plainPeak) = peak;
    }
  }
  std::wprintf(L"  shared flush  %.3f s, peak commit %.0f MiB\n", sharedSeconds, sharedPeak);
  std::wprintf(L"  plain loop    %.3f s, peak commit %.0f MiB\n", plainSeconds, plainPeak);
  std::wprintf(L"  ratio shared/plain: time %.2f, peak commit %.2f\n", sharedSeconds / plainSeconds,
               sharedPeak / plainPeak);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  // Arguments that are not numbers give 0 from _wtoi and are raised to 1, so "idle abc" measures 1
  // s.
  if (mode == L"idle") return Idle(argc > 2 ? std::max(1, _wtoi(argv[2])) : 60);
  if (mode == L"flush") return Flush(argc > 2 ? std::max(1, _wtoi(argv[2])) : 1024);
  // flush-child is the mode RunChild starts. Its block count is passed on without the clamp.
  if (mode == L"flush-child" && argc > 3) return FlushChild(argv[2], _wtoi(argv[3]));
  // Any other mode prints the usage and exits with 2.
  std::fwprintf(stderr, L"usage: booster_bench idle [seconds] | flush [blocks]\n");
  return 2;
}
