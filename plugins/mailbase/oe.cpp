// oe.api: the Outlook Express 5/6 message-base (.dbx) reader plug-in. Its bases have no
// SkipNextMessage: the walk is past a message once its header was read.
#include "plugins/mailbase/mail_base_api.h"

namespace {
using namespace zarnkit::mailbase;
constexpr api::RecordLayout kLayout{8, oe::kNumber, oe::kSize, api::kNoField, api::kNoField};
constexpr api::Codes kCodes{code::kOpenError, code::kOeBadBase, code::kOeReadError, code::kOeNoMemory};
using Reader = api::Plugin<Format::kOutlookExpress, OeHeader, kLayout, kCodes>;
}  // namespace

ZARNKIT_MAIL_BASE_EXPORTS(OeHeader, Reader)
