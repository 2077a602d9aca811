/*
 * Builds the names under which a message and its text parts, attachments and undecoded text are
 * reported, each as a parent name, a separator and a tail. Sender, subject and attachment file
 * name are converted to the scan charset from the field's own encoded-word charset, else from the
 * message's. UndecodedReason supplies the "why" text for UndecodedScanName, and its empty result
 * tells the caller that the decoded items cover the message.
 */
#include "engine/mail/scan_names.h"

#include "engine/mail/code_pages.h"
#include "engine/api/limits.h"
#include "engine/mail/text_util.h"

namespace tuvora::mail {

namespace {

constexpr std::string_view kScanCharset = "WIN-1251";

std::string Joined(std::string_view head, std::string_view separator, std::string_view tail) {
  std::string name;
  // The reserve lets the three appends fill the string without reallocating.
  name.reserve(head.size() + separator.size() + tail.size());
  name.append(head).append(separator).append(tail);
  return name;
}

// The charset of one field: its own encoded words' charset, else the message's.
std::string FieldCharset(std::string_view own, const TmIdMessage& message) {
  // The chosen charset name is upper-cased before ConvertCharset sees it.
  return UpperCase(own.empty() ? std::string_view(message.CharSet) : own);
}

}  // namespace

std::string MessageScanName(std::string_view container_name, std::string_view separator, const TmIdMessage& message) {
  const std::string subject = ConvertCharset(message.Subject, FieldCharset(message.CharSetSubject, message), kScanCharset);
  const std::string from = ConvertCharset(message.From.Text(), FieldCharset(message.CharSetFrom, message), kScanCharset);
  return Joined(container_name, separator,
                "[From: " + from + ", Subject: " + subject + ", Date: " + FormatIsoDate(message.Date) + "]");
}

std::string TextPartScanName(std::string_view message_name, std::string_view separator, std::size_t index) {
  // The index is written in decimal, so index 2 gives "part2".
  return Joined(message_name, separator, "part" + std::to_string(index));
}

std::string AttachmentScanName(std::string_view message_name, std::string_view separator,
                               const TmIdAttachment& attachment, const TmIdMessage& message) {
  return Joined(message_name, separator,
                ConvertCharset(attachment.DisplayFileName, FieldCharset(attachment.FileNameCharSet, message),
                               kScanCharset));
}

std::string UndecodedScanName(std::string_view message_name, std::string_view separator, std::string_view why) {
  return Joined(message_name, separator, "undecoded message (" + std::string(why) + ")");
}

std::string UndecodedReason(int result, const TmIdMessage& message) {
  // Any result other than the two read codes counts as a failed read and is named by its number.
  if (result != kMailReadLast && result != kMailReadMore) return "read result " + std::to_string(result);
  // The parts cap is checked first, so a message that met both caps is reported by its parts cap.
  if (message.PartsCapped) return "parts past " + std::to_string(zarnkit::limits::kMaxPartsPerMessage);
  // Shifting right by 20 gives whole MiB, rounded down: 16777216 bytes gives "16 MiB".
  if (message.TextCapped) return "text past " + std::to_string(zarnkit::limits::kMaxMessageTextBytes >> 20) + " MiB";
  return std::string();
}

}  // namespace tuvora::mail
