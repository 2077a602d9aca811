// Judging paths: a path that Windows would resolve to the network or to a
// device is never judged (never probed, never reported missing). The oracle
// below is a separate, plain model of how Windows reads a path's start and
// its last component; it must agree with IsNetworkOrDevicePath.
#include <cstdlib>
#include <set>

#include "common/path_text.h"
#include "fuzz/common/fuzz_input.h"

namespace {

std::wstring AsciiUpper(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

const std::set<std::wstring>& DeviceNames() {
  static const std::set<std::wstring> names = [] {
    std::set<std::wstring> all = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* stem : {L"COM", L"LPT"}) {
      for (const wchar_t* digit : {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"\u00b9", L"\u00b2",
                                   L"\u00b3"}) {
        all.insert(std::wstring(stem) + digit);
      }
    }
    return all;
  }();
  return names;
}

// What Windows does: it reads the text up to a NUL, takes "/" for "\", sends
// "\\..." to a server or a device namespace and "\??\..." to the object
// namespace as it stands, and opens a device for a last component whose
// name (before any extension or stream, trailing blanks dropped) is a
// device name.
bool WindowsResolvesToNetworkOrDevice(const std::wstring& raw) {
  std::wstring path = raw.substr(0, raw.find(L'\0'));
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  if (path.rfind(L"\\\\", 0) == 0 || path.rfind(L"\\??\\", 0) == 0) return true;
  std::wstring last = path;
  if (const size_t slash = path.rfind(L'\\'); slash != std::wstring::npos) {
    last = path.substr(slash + 1);
  } else if (path.size() >= 2 && path[1] == L':') {
    last = path.substr(2);
  }
  std::wstring name = last.substr(0, last.find_first_of(L".:"));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  return DeviceNames().count(AsciiUpper(name)) > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring path = tuvora::fuzz::Utf16Text(data, size);
  const bool remote = WindowsResolvesToNetworkOrDevice(path);
  if (remote != tuvora::IsNetworkOrDevicePath(path)) abort();
  if (remote && tuvora::IsJudgeablePath(path, [](wchar_t) { return true; })) abort();
  return 0;
}
