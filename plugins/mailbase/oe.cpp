// oe.api: the Outlook Express 5/6 message-base (.dbx) reader plug-in. Its bases have no
// SkipNextMessage: the walk is past a message once its header was read.
#include "plugins/mailbase/mail_base_api.h"

namespace {
using namespace zarnkit::mailbase;
constexpr api::RecordLayout kLayout{8, oe::kNumber, oe::kSize, api::kNoField, api::kNoField};
constexpr api::Codes kCodes{code::kOpenError, code::kOeBadBase, code::kOeReadError, code::kOeNoMemory};
using Reader = api::Plugin<Format::kOutlookExpress, OeHeader, kLayout, kCodes>;
}  // namespace

extern "C" {
std::int32_t OpenBase(const char* path, std::uint32_t* handle) { return Reader::OpenBase(path, handle); }
std::int32_t ReadNextMessageHeader(std::uint32_t handle, OeHeader* header) {
  return Reader::ReadNextMessageHeader(handle, header);
}
std::int32_t ReadNextMessage(std::uint32_t handle, OeHeader header, std::uint8_t* buffer, std::int32_t size) {
  return Reader::ReadNextMessage(handle, header, buffer, size);
}
std::int32_t CloseBase(std::uint32_t handle) { return Reader::CloseBase(handle); }
}
