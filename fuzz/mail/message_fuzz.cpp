// Reads every message of the input as a mail file, going on past a failed
// message as the mail category does. Invariants: each result is one of the
// table, the next-message offsets only grow, every attachment's
// file exists while its part does, and no file is left once the message goes.
#include <cstdint>
#include <string>

#include "engine/api/limits.h"
#include "engine/mail/message.h"
#include "engine/mail/portable_services.h"
#include "engine/mail/scan_names.h"
#include "fuzz/mail/fuzz_check.h"

using namespace tuvora::mail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  MemoryTempFileService temp;
  FixedTimeZone zone(-60);
  {
    TmIdMessage message(MailServices{nullptr, &temp, &zone});
    int queries = 0;
    message.MessageCodeNotify = [&queries](const void*, int, int& needCancel) {
      if (++queries == 3) needCancel = 1;
    };
    tuvora::MemorySource source(bytes);
    std::int64_t offset = 0;
    for (int round = 0; round < 64; ++round) {
      const int result = message.LoadMessageStream(source, offset);
      MAIL_FUZZ_CHECK(result == 0 || result == 4096 || result == 256 || result == 288 || result == 289 ||
                      result == 290 || result == 304);
      MAIL_FUZZ_CHECK(message.MessageParts.size() <= zarnkit::limits::kMaxPartsPerMessage);
      std::size_t attachments = 0;
      for (const auto& part : message.MessageParts) {
        if (const auto* a = dynamic_cast<const TmIdAttachment*>(part.get())) {
          MAIL_FUZZ_CHECK(temp.Exists(a->StoredPath));
          ++attachments;
        }
      }
      MAIL_FUZZ_CHECK(temp.Files().size() == attachments);
      // The names the mail category gives the items of this read.
      const std::string name = MessageScanName("box", "/", message);
      MAIL_FUZZ_CHECK(name.rfind("box/[From: ", 0) == 0 && name.back() == ']');
      for (const auto& part : message.MessageParts) {
        if (const auto* a = dynamic_cast<const TmIdAttachment*>(part.get())) {
          MAIL_FUZZ_CHECK(AttachmentScanName(name, "/", *a, message).rfind(name + "/", 0) == 0);
        }
      }
      MAIL_FUZZ_CHECK(UndecodedReason(result, message).empty() ==
                      ((result == 0 || result == 4096) && !message.PartsCapped && !message.TextCapped));
      if (result != 4096) {
        MAIL_FUZZ_CHECK(message.NextMessageOffset == -1 || result != 0);
        // A failed read goes on only to a next message it found, never after a cancel.
        if (result == 0 || message.NextMessageOffset == -1) break;
        MAIL_FUZZ_CHECK(result != 290);
      }
      MAIL_FUZZ_CHECK(message.NextMessageOffset > offset);
      MAIL_FUZZ_CHECK(message.NextMessageOffset <= static_cast<std::int64_t>(size));
      offset = message.NextMessageOffset;
    }
  }
  MAIL_FUZZ_CHECK(temp.Files().empty());
  return 0;
}
