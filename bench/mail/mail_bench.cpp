// Our side of the mail benchmark: every message of each file read with the
// mail reader (attachments decoded into discarded in-memory files, Subject
// converted to UTF-8, From rendered). Prints: file messages parts seconds
// header-bytes. The parts are what the mail category scans of each message
// (its text parts and attachments, and its body when it has no parts or is a
// plain message beside UUE attachments), as the peers count each leaf part.
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/mail/code_pages.h"
#include "engine/mail/header_words.h"
#include "engine/mail/message.h"
#include "engine/mail/portable_services.h"

using namespace tuvora::mail;

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const auto start = std::chrono::steady_clock::now();
    StreamFileOpener files;
    MemoryTempFileService temp;
    temp.discard_bytes = true;
    FixedTimeZone zone(0);
    BuiltinCodePages pages;
    TmIdMessage message(MailServices{&files, &temp, &zone});
    long messages = 0, parts = 0;
    std::size_t checksum = 0;
    std::int64_t offset = 0;
    for (;;) {
      const int result = message.LoadMessageFile(argv[i], offset);
      if (result != kMailReadLast && result != kMailReadMore) {
        std::fprintf(stderr, "%s: result %d at offset %lld\n", argv[i], result, static_cast<long long>(offset));
        return 1;
      }
      ++messages;
      parts += static_cast<long>(message.MessageParts.size());
      if (message.MessageParts.empty() || message.BodyBesideParts()) ++parts;
      checksum += DecodeHeaderToUtf8(message.Headers.HeaderValue("Subject"), pages).size();
      checksum += message.From.Text().size();
      if (result != kMailReadMore) break;
      offset = message.NextMessageOffset;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The header-text byte count keeps that work from being optimised away.
    std::printf("%s %ld %ld %.4f %zu\n", argv[i], messages, parts, seconds, checksum);
  }
  return 0;
}
