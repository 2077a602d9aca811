// oe.api: the Outlook Express 5/6 message-base (.dbx) reader plug-in. Its bases have no
// SkipNextMessage: the walk is past a message once its header was read.
#include "plugins/mailbase/mail_base_api.h"

namespace {
using namespace zarnkit::mailbase;
using Reader = api::Plugin<Format::kOutlookExpress, OeHeader, api::kOeLayout, api::kOeCodes>;
}  // namespace

ZARNKIT_MAIL_BASE_EXPORTS(OeHeader, Reader)
