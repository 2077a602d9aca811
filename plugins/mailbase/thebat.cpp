// thebat.api: the TheBat message-base reader plug-in (layout in LAYOUT.md).
#include "plugins/mailbase/mail_base_api.h"

namespace {
using namespace zarnkit::mailbase;
using Reader = api::Plugin<Format::kTheBat, BatHeader, api::kBatLayout, api::kBatCodes>;
}  // namespace

ZARNKIT_MAIL_BASE_EXPORTS(BatHeader, Reader)
extern "C" std::int32_t SkipNextMessage(std::uint32_t handle, BatHeader header) {
  return Reader::SkipNextMessage(handle, header);
}
