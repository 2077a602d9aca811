// One mail-base reader (MAIL_BASE_FUZZ_FORMAT: 0 TheBat, 1 Outlook Express 5/6, 2 Outlook
// Express 4) on arbitrary bytes: open, walk every message, read each one into a buffer of its
// declared size (bounded as the engine bounds it).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/mailbase/mail_base.h"

using namespace zarnkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto format = static_cast<mailbase::Format>(MAIL_BASE_FUZZ_FORMAT);
  reader::MemorySource source(tuvora::ByteView(data, size));
  mailbase::Result result;
  auto base = mailbase::OpenBase(format, source, result);
  if (!base) return 0;
  mailbase::Message m;
  std::vector<std::uint8_t> buffer;
  for (int i = 0; i < 100000 && base->Next(m) == mailbase::Result::kOk; ++i) {
    if (m.size > (1u << 20)) continue;  // the engine caps a message before it allocates
    buffer.assign(m.size + 1, 0);
    base->Read(m, buffer.data(), buffer.size());
  }
  return 0;
}
