// oe4.api: the Outlook Express 4 message-base (.mbx) reader plug-in.
#include "plugins/mailbase/mail_base_api.h"

namespace {
using namespace zarnkit::mailbase;
using Reader = api::Plugin<Format::kOutlookExpress4, OeHeader, api::kOe4Layout, api::kOe4Codes>;
}  // namespace

ZARNKIT_MAIL_BASE_EXPORTS(OeHeader, Reader)
extern "C" std::int32_t SkipNextMessage(std::uint32_t handle, OeHeader header) {
  return Reader::SkipNextMessage(handle, header);
}
