// Where the engine library lives and what the system says about temporary files and
// version resources. Used by the settings' defaults, the modules' folder, the detection-name
// translation file and the pipeline's temporary paths.
#pragma once

#include <windows.h>

#include <string>

namespace zarnkit {

// The module handle of the library this code is linked into (Zarnkit4.dll).
HMODULE EngineModule();
// Full path of the library's own file; empty when the system does not give it.
std::wstring GetEngineFileName();
// The folder part of GetEngineFileName with its trailing backslash; empty when unknown.
std::wstring GetEngineFolder();
// The system's temporary folder with its trailing backslash, as the system reports it.
std::wstring GetSystemTempFolder();
// The fixed file-version block of a file as "a.b.c.d"; empty when it has none.
std::string FileVersionText(const std::wstring& path);

}  // namespace zarnkit
