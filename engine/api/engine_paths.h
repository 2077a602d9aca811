// Where the engine library lives and what the system says about temporary files, version
// resources and the file at a path. Used by the settings' defaults, the modules' folder, the
// detection-name translation file, the pipeline's temporary paths and the unpackers' volumes.
#pragma once

#include <windows.h>

#include <cstdint>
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

// Does a file (not a folder) exist at the path (the ANSI form: as the engine's interfaces
// name files)?
bool FileExists(const std::wstring& path);
bool FileExists(const std::string& ansi_path);
// Bytes in the file at the ANSI path, or -1 when none is there.
std::int64_t FileSizeAt(const std::string& ansi_path);

}  // namespace zarnkit
