// The names under which the mail-file category reports the items of a
// message: "<container><sep>[From: f, Subject: s, Date: yyyy-mm-dd]" for the
// message (sender and subject converted to Windows-1251 from the charset of
// their encoded words, else the message's charset), "<message><sep>part<i>"
// for a text part, "<message><sep><file name>" for an attachment, and
// "<message><sep>undecoded message (<why>)" for the raw text of a message
// that failed to read or met one of the reader's caps.
#pragma once

#include <string>
#include <string_view>

#include "engine/mail/message.h"

namespace tuvora::mail {

std::string MessageScanName(std::string_view container_name, std::string_view separator, const TmIdMessage& message);
std::string TextPartScanName(std::string_view message_name, std::string_view separator, std::size_t index);
std::string AttachmentScanName(std::string_view message_name, std::string_view separator,
                               const TmIdAttachment& attachment, const TmIdMessage& message);
std::string UndecodedScanName(std::string_view message_name, std::string_view separator, std::string_view why);

// Why a message read with `result` is not fully covered by its decoded items:
// the failed read, or the cap it met (parts, text); empty when the
// items cover it.
std::string UndecodedReason(int result, const TmIdMessage& message);

}  // namespace tuvora::mail
