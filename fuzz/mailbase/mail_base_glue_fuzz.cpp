// The mail-base plug-ins' calls as the engine makes them, at the engine's own caps: the
// first byte picks the reader (TheBat, Outlook Express 5/6, Outlook Express 4), the rest is
// the base file. The base is opened through the plug-in's OpenBase, every message header
// read into the plug-in's header record, and each message read into a buffer of the size
// the engine allocates for it (its declared size up to 64 MiB, one byte more for Outlook
// Express), until the walk ends or the container has given the engine's byte bound. Every
// answer must be one of the plug-in's codes, and the base must close.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/api/limits.h"
#include "engine/archives/unpacker_maps.h"
#include "plugins/mailbase/mail_base_glue.h"

namespace {

using namespace zarnkit;
using namespace zarnkit::mailbase;

tuvora::ByteView g_base;

struct MemoryFiles {
  static std::unique_ptr<reader::Source> Open(const char*) { return std::make_unique<reader::MemorySource>(g_base); }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// extra_byte: the engine reads an Outlook Express message into one byte more than its text.
template <Format kFormat, typename Header, const api::RecordLayout& kLayout, const api::Codes& kCodes>
void Walk(bool extra_byte) {
  using Plugin = api::BasePlugin<kFormat, Header, kLayout, kCodes, MemoryFiles>;
  const auto known = [](std::int32_t rc) {
    return rc == code::kOk || rc == code::kEnd || rc == code::kLimit || rc == kCodes.open_error ||
           rc == kCodes.bad_base || rc == kCodes.read_error || rc == kCodes.no_memory;
  };
  std::uint32_t handle = 0;
  const std::int32_t opened = Plugin::OpenBase("base", &handle);
  Check(known(opened));
  if (opened != code::kOk) return;
  Header header{};
  std::uint64_t given = 0;
  std::int32_t rc = code::kOk;
  for (std::uint32_t messages = 0; (rc = Plugin::ReadNextMessageHeader(handle, &header)) == code::kOk; ++messages) {
    Check(messages < limits::kMaxContainerMembers);
    std::uint32_t declared = 0;
    std::memcpy(&declared, header.bytes + kLayout.size, sizeof declared);
    const std::optional<std::size_t> bytes = MessageBufferBytes(declared, extra_byte);
    if (!bytes) continue;  // past the cap: never allocated, never read
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[*bytes]());
    Check(known(Plugin::ReadNextMessage(handle, header, buffer.get(), static_cast<std::int32_t>(*bytes))));
    given += *bytes;
    if (given > limits::kMaxContainerBytes) break;  // where the archive category stops a container
  }
  Check(known(rc));
  Check(Plugin::CloseBase(handle) == code::kOk);
  Check(Plugin::CloseBase(handle) != code::kOk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  g_base = tuvora::ByteView(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      Walk<Format::kTheBat, BatHeader, api::kBatLayout, api::kBatCodes>(false);
      break;
    case 1:
      Walk<Format::kOutlookExpress, OeHeader, api::kOeLayout, api::kOeCodes>(true);
      break;
    default:
      Walk<Format::kOutlookExpress4, OeHeader, api::kOe4Layout, api::kOe4Codes>(false);
      break;
  }
  return 0;
}
