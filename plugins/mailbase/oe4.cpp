// oe4.api: the Outlook Express 4 message-base (.mbx) reader plug-in.
#include "plugins/mailbase/mail_base_api.h"

namespace {
using namespace zarnkit::mailbase;
constexpr api::RecordLayout kLayout{0, oe4::kNumber, oe4::kSize, api::kNoField, api::kNoField};
constexpr api::Codes kCodes{code::kOpenError, code::kBadBase, code::kReadError, code::kNoMemory};
using Reader = api::Plugin<Format::kOutlookExpress4, OeHeader, kLayout, kCodes>;
}  // namespace

ZARNKIT_MAIL_BASE_EXPORTS(OeHeader, Reader)
extern "C" std::int32_t SkipNextMessage(std::uint32_t handle, OeHeader header) {
  return Reader::SkipNextMessage(handle, header);
}
