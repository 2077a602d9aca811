/*
 * Reads the record table line by line. Each kept line is split on '|', each numeric field is
 * checked against its own maximum, and the name is checked for length before a SignatureFields is
 * filled. An optional fourteenth field is packed by ParseKernelData into the record's 36-byte
 * kernel data. Parsing stops at the first bad line and returns the records read so far with an
 * error naming that line.
 */
#include "tools/mkbase/record_table.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <optional>

namespace zarnkit {
namespace {

constexpr size_t kFieldCount = 13;

// Removes spaces, tabs and the CR of CRLF endings from both ends. A string that is all blanks
// yields empty.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::optional<unsigned long> Number(const std::string& text, unsigned long max) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. Trailing characters, values
  // above max and a leading '-' are refused; strtoul itself would accept and negate the '-'. Empty
  // text is refused too.
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (*end != '\0' || value > max || text[0] == '-') return std::nullopt;
  return value;
}

// MODE:PAGE:OFFSET:HEX into the kernel data of a record.
bool ParseKernelData(const std::string& text, std::array<uint8_t, 36>& data) {
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t colon = text.find(':', from);
    parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  // The text is split on every colon, so anything other than four parts fails.
  if (parts.size() != 4) return false;
  const auto mode = Number(parts[0], 2), page = Number(parts[1], 6), offset = Number(parts[2], 0xFFFF);
  const std::string& hex = parts[3];
  constexpr size_t kPatternMax = 27;
  if (!mode || *mode == 0 || !page || *page == 0 || !offset || hex.empty() || hex.size() % 2 ||
      hex.size() / 2 > kPatternMax || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  // Layout: mode, page, offset low byte then high byte, pattern length, then the pattern from byte
  // 5, with the rest zero. A 27-byte pattern ends at byte 31 of the 36.
  data.fill(0);
  data[0] = static_cast<uint8_t>(*mode);
  data[1] = static_cast<uint8_t>(*page);
  data[2] = static_cast<uint8_t>(*offset);
  data[3] = static_cast<uint8_t>(*offset >> 8);
  data[4] = static_cast<uint8_t>(hex.size() / 2);
  for (size_t i = 0; i < hex.size() / 2; ++i) data[5 + i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return true;
}

}  // namespace

RecordTable ParseRecordTable(const std::string& text) {
  RecordTable table;
  size_t lineNumber = 0;
  // The <= lets a last line without a newline be read. A text ending in a newline gives one more
  // empty line, which is skipped.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    // Counted before skipping, so an error gives the line's place in the text, comments and blank
    // lines included.
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
      const size_t bar = line.find('|', from);
      fields.push_back(Trim(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
    auto fail = [&](const std::string& why) { table.error = "line " + std::to_string(lineNumber) + ": " + why; };
    // Splitting is on every '|', so a name cannot contain one.
    if (fields.size() != kFieldCount && fields.size() != kFieldCount + 1) {
      fail("expected 13 or 14 fields, found " + std::to_string(fields.size()));
      return table;
    }
    static constexpr unsigned long kMax[kFieldCount] = {255, 255, 0, 255, 0xFFFF, 0xFFFF, 0xFFFFFFFF,
                                                        0xFFFF, 255, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 255};
    unsigned long v[kFieldCount] = {};
    for (size_t i = 0; i < kFieldCount; ++i) {
      // Field 3 is the name. Its slot in kMax is never used.
      if (i == 2) continue;
      const auto n = Number(fields[i], kMax[i]);
      if (!n) {
        fail("field " + std::to_string(i + 1) + " is not a number in range: '" + fields[i] + "'");
        return table;
      }
      v[i] = *n;
    }
    if (fields[2].size() > kRecordNameMax) {
      fail("the name is longer than 29 characters");
      return table;
    }
    SignatureFields f;
    f.kind = static_cast<uint8_t>(v[0]);
    f.type_code = static_cast<uint8_t>(v[1]);
    f.name = fields[2];
    f.page1 = static_cast<uint8_t>(v[3]);
    f.offset1 = static_cast<uint16_t>(v[4]);
    f.length1 = static_cast<uint16_t>(v[5]);
    f.crc1 = static_cast<uint32_t>(v[6]);
    f.word1 = static_cast<uint16_t>(v[7]);
    f.page2 = static_cast<uint8_t>(v[8]);
    f.offset2 = static_cast<uint16_t>(v[9]);
    f.length2 = static_cast<uint16_t>(v[10]);
    f.crc2 = static_cast<uint32_t>(v[11]);
    f.method = static_cast<uint8_t>(v[12]);
    if (fields.size() == kFieldCount + 1 && !ParseKernelData(fields[kFieldCount], f.kernel_data)) {
      fail("field 14 is not MODE:PAGE:OFFSET:HEX with mode 1 or 2, page 1..6 and 1..27 bytes");
      return table;
    }
    table.records.push_back(f);
  }
  return table;
}

}  // namespace zarnkit
