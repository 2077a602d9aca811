// What the startup page's tests see of their stand-in engine library: the
// test puts the address of a probe into an environment variable before the
// page loads the library; the library reads it when it is loaded, reports
// every call through record, keeps the count of references the client holds
// on its engine, and notes at unload how many were still held.
#pragma once

#include <cstdint>

namespace tuvora::startup::test {

struct TestEngineProbe {
  void (*record)(void* context, const char* event) = nullptr;
  void* context = nullptr;
  std::int32_t liveReferences = 0;
  std::int32_t unloaded = 0;
  std::int32_t referencesAtUnload = -1;
};

// Holds the probe's address in hexadecimal.
inline constexpr wchar_t kTestEngineProbeVariable[] = L"TUVORA_TEST_ENGINE_PROBE";

// The file a scan is asked about scripts the engine's answers, in blank-separated words:
//   [container] STATUS [DISINFECTED RESCAN_STATUS]...   or   loop   or   silent
// "container" reports the file as opened, asks whether to extract it and reports an
// extraction. STATUS is the status AfterScan reports. Each Disinfect takes the next
// word as the status after disinfection (-30 when none is left) and, when that is 0
// and a word is left, scans again with it as the rescan's status. "loop": every
// scan finds the file and every disinfection succeeds and scans again, without end.
// "silent": the request returns without calling the notifier. An empty file is clean.

}  // namespace tuvora::startup::test
