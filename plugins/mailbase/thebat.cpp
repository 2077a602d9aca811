// thebat.api: the TheBat message-base reader plug-in (layout in LAYOUT.md).
#include "plugins/mailbase/mail_base_api.h"

namespace {
using namespace zarnkit::mailbase;
constexpr api::RecordLayout kLayout{0, bat::kNumber, bat::kSize, bat::kAttributes, bat::kDateTime};
constexpr api::Codes kCodes{code::kOpenError, code::kBadBase, code::kReadError, code::kNoMemory};
using Reader = api::Plugin<Format::kTheBat, BatHeader, kLayout, kCodes>;
}  // namespace

ZARNKIT_MAIL_BASE_EXPORTS(BatHeader, Reader)
extern "C" std::int32_t SkipNextMessage(std::uint32_t handle, BatHeader header) {
  return Reader::SkipNextMessage(handle, header);
}
