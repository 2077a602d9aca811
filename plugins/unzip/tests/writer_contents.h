// The ZIP archives plugins/unzip/tests/make_zips.py has the independent writers (Python's zipfile,
// Info-ZIP zip, 7z, bsdtar) make at build time, and what each writer was given: a member's
// bytes follow from its name ("text-0065536.txt" is the first 65536 bytes of the text stream),
// made here by the same generator as in the script, so every byte of every member can be
// compared. Test code only; platform-free.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zarnkit::test {

// splitmix64, as make_zips.py writes it.
class Numbers {
 public:
  explicit Numbers(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// The first `size` bytes of the stream of a kind ("zeros", "text", "random").
inline std::string WriterStream(const std::string& kind, std::size_t size) {
  std::string out;
  out.reserve(size + 16);
  if (kind == "zeros") return std::string(size, '\0');
  if (kind == "random") {
    for (Numbers n(1); out.size() < size;) {
      const std::uint64_t v = n.Next();
      for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    }
  } else {
    constexpr std::size_t kVocabulary = 2048;
    std::vector<std::string> words;
    for (Numbers n(3); words.size() < kVocabulary;) {
      std::uint64_t v = n.Next();
      const std::size_t length = 2 + v % 8;
      v >>= 3;
      std::string word;
      for (std::size_t i = 0; i < length; ++i) word.push_back(static_cast<char>('a' + (v >> (5 * i)) % 26));
      words.push_back(word);
    }
    for (Numbers n(2); out.size() < size;) {
      const std::uint64_t v = n.Next();
      out += words[v % kVocabulary];
      out.push_back((v >> 16) % 12 == 0 ? '\n' : ' ');
    }
  }
  out.resize(size);
  return out;
}

// What the writer was given for a member named "<kind>-<size>.<ext>"; nullopt for other names.
// The view lasts until the next call.
inline std::optional<std::string_view> GivenBytes(const std::string& member) {
  const std::size_t dash = member.find('-'), dot = member.find('.');
  if (dash == std::string::npos || dot == std::string::npos || dot < dash) return std::nullopt;
  const std::string kind = member.substr(0, dash);
  if (kind != "zeros" && kind != "text" && kind != "random") return std::nullopt;
  const std::size_t size = std::stoul(member.substr(dash + 1, dot - dash - 1));
  // Every member of a kind is a prefix of the longest one (16 steps of 64 KiB and a byte):
  // made once per kind.
  static std::map<std::string, std::string> longest;
  std::string& stream = longest[kind];
  if (stream.size() < size) stream = WriterStream(kind, std::max<std::size_t>(size, 16 * 65536 + 1));
  return std::string_view(stream).substr(0, size);
}

// Whether bytes are what the writer was given for member.
template <typename Bytes>
bool AsGiven(const std::string& member, const Bytes& bytes) {
  const auto given = GivenBytes(member);
  return given && bytes.size() == given->size() && std::memcmp(bytes.data(), given->data(), bytes.size()) == 0;
}

// The folder of the writers' archives (the build's test data).
inline std::string WriterZipFolder() {
  const char* build = std::getenv("TUVORA_BINARY_DIR");
  return std::string(build ? build : ".") + "/bin/testdata/zip/";
}

struct WriterArchive {
  std::string name;                  // "python-6.zip"
  std::vector<std::string> members;  // in the order the writer was given them
};

// zips.tsv: archive, member, size; archives in the order listed.
inline std::vector<WriterArchive> WriterArchives() {
  std::vector<WriterArchive> archives;
  std::ifstream in(WriterZipFolder() + "zips.tsv");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string archive, member;
    if (!std::getline(fields, archive, '\t') || !std::getline(fields, member, '\t')) continue;
    if (archives.empty() || archives.back().name != archive) archives.push_back({archive, {}});
    archives.back().members.push_back(member);
  }
  return archives;
}

}  // namespace zarnkit::test
