// thebat.api: the TheBat message-base reader plug-in (layout in LAYOUT.md).
#include "plugins/mailbase/mail_base_api.h"

namespace {
using namespace zarnkit::mailbase;
constexpr api::RecordLayout kLayout{0, bat::kNumber, bat::kSize, bat::kAttributes, bat::kDateTime};
constexpr api::Codes kCodes{code::kOpenError, code::kBadBase, code::kReadError, code::kNoMemory};
using Reader = api::Plugin<Format::kTheBat, BatHeader, kLayout, kCodes>;
}  // namespace

extern "C" {
std::int32_t OpenBase(const char* path, std::uint32_t* handle) { return Reader::OpenBase(path, handle); }
std::int32_t ReadNextMessageHeader(std::uint32_t handle, BatHeader* header) {
  return Reader::ReadNextMessageHeader(handle, header);
}
std::int32_t ReadNextMessage(std::uint32_t handle, BatHeader header, std::uint8_t* buffer, std::int32_t size) {
  return Reader::ReadNextMessage(handle, header, buffer, size);
}
std::int32_t SkipNextMessage(std::uint32_t handle, BatHeader header) { return Reader::SkipNextMessage(handle, header); }
std::int32_t CloseBase(std::uint32_t handle) { return Reader::CloseBase(handle); }
}
