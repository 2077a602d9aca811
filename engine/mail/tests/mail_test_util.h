// Helpers shared by the mail reader tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/mail/byte_io.h"
#include "engine/mail/stream_reader.h"

namespace tuvora::mail::testing {

// Every line the reader hands out, asking AtEnd before each one.
inline std::vector<std::string> AllLines(TdataBuffer& reader) {
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine("\n"));
  return lines;
}

inline std::vector<std::string> LinesOf(const std::string& bytes) {
  MemorySource source(bytes);
  TdataBuffer reader;
  reader.Source = &source;
  return AllLines(reader);
}

}  // namespace tuvora::mail::testing

#include <map>
#include <memory>

#include "engine/mail/message.h"
#include "engine/mail/portable_services.h"

namespace tuvora::mail::testing {

// Message files held in memory under their paths.
class MemoryFileOpener final : public FileOpener {
 public:
  std::map<std::string, std::string> files;
  std::unique_ptr<Source> OpenRead(const std::string& path) override {
    const auto it = files.find(path);
    if (it == files.end()) return nullptr;
    return std::make_unique<MemorySource>(it->second);
  }
};

// A message over in-memory files, attachment files and a UTC time zone.
struct MessageRig {
  MemoryFileOpener opener;
  MemoryTempFileService temp;
  FixedTimeZone zone{0};
  TmIdMessage message{MailServices{&opener, &temp, &zone}};

  int Load(const std::string& bytes, std::int64_t offset = 0) {
    opener.files["msg.eml"] = bytes;
    return message.LoadMessageFile("msg.eml", offset);
  }
  const TmIdText* Text(std::size_t i) const {
    return i < message.MessageParts.size() ? dynamic_cast<const TmIdText*>(message.MessageParts[i].get()) : nullptr;
  }
  const TmIdAttachment* Attachment(std::size_t i) const {
    return i < message.MessageParts.size() ? dynamic_cast<const TmIdAttachment*>(message.MessageParts[i].get())
                                           : nullptr;
  }
  std::string Stored(const TmIdAttachment& a) const {
    const auto it = temp.Files().find(a.StoredPath);
    return it == temp.Files().end() ? std::string("<missing>") : *it->second;
  }
};

// Replaces every "\n" of `text` by CR LF.
inline std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace tuvora::mail::testing

namespace tuvora::mail::testing {

// Standard uuencoding of `bytes` as body lines (45 bytes a line), each ended by LF.
inline std::string UuLines(const std::string& bytes, char zero = '`') {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 45) {
    const std::string chunk = bytes.substr(i, 45);
    out += static_cast<char>(32 + chunk.size());
    for (std::size_t k = 0; k < chunk.size(); k += 3) {
      unsigned v = 0;
      for (std::size_t j = 0; j < 3; ++j) {
        v = (v << 8) | (k + j < chunk.size() ? static_cast<unsigned char>(chunk[k + j]) : 0u);
      }
      for (int s = 18; s >= 0; s -= 6) {
        const unsigned six = (v >> s) & 63;
        out += six == 0 ? zero : static_cast<char>(32 + six);
      }
    }
    out += '\n';
  }
  return out;
}

inline std::string Base64(const std::string& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t j = 0; j < 3; ++j) v = (v << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// `text` broken into lines of `width` characters, each ended by LF.
inline std::string Wrap(const std::string& text, std::size_t width) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += width) out += text.substr(i, width) + "\n";
  return out;
}

inline std::string SampleBytes(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>((i * 131 + 7) & 0xFF);
  return out;
}

}  // namespace tuvora::mail::testing
