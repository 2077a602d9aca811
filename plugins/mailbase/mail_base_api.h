// The mail-base plug-ins' five calls (mail_base_glue.h) over Win32 files, and their exports.
#pragma once

#include <windows.h>

#include <memory>

#include "plugins/mailbase/mail_base_glue.h"
#include "plugins/reader_io/win32_file_io.h"

namespace zarnkit::mailbase::api {

// The engine names base files in the ANSI code page.
struct Win32Files {
  // Each call builds a Win32FileSystem for the ANSI code page and returns what its Open gives for
  // the path; a null source is what BasePlugin::OpenBase turns into the plug-in's open_error code
  // before any reader is made.
  static std::unique_ptr<reader::Source> Open(const char* path) { return reader::Win32FileSystem(CP_ACP).Open(path); }
};

// Fixes the Files parameter to Win32Files, so a plug-in names only its format, header record type,
// field layout and codes. kLayout and kCodes are references, so they must name objects with static
// storage, such as kOeLayout and kOeCodes. Each distinct set of arguments gets its own Bases() map
// and handle counter, so handles from one plug-in mean nothing to another.
template <Format kFormat, typename Header, const RecordLayout& kLayout, const Codes& kCodes>
using Plugin = BasePlugin<kFormat, Header, kLayout, kCodes, Win32Files>;

}  // namespace zarnkit::mailbase::api

// The calls every reader exports, by their published names, over its Plugin instance.
#define ZARNKIT_MAIL_BASE_EXPORTS(HeaderType, ReaderType)                                                      \
  extern "C" std::int32_t OpenBase(const char* path, std::uint32_t* handle) {                                  \
    return ReaderType::OpenBase(path, handle);                                                                 \
  }                                                                                                            \
  extern "C" std::int32_t ReadNextMessageHeader(std::uint32_t handle, HeaderType* header) {                    \
    return ReaderType::ReadNextMessageHeader(handle, header);                                                  \
  }                                                                                                            \
  extern "C" std::int32_t ReadNextMessage(std::uint32_t handle, HeaderType header, std::uint8_t* buffer,       \
                                          std::int32_t size) {                                                 \
    return ReaderType::ReadNextMessage(handle, header, buffer, size);                                          \
  }                                                                                                            \
  extern "C" std::int32_t CloseBase(std::uint32_t handle) { return ReaderType::CloseBase(handle); }
