// What the reference extractors (unzip, 7z, bsdtar, arj, cabextract) handed their user from the
// containers make_containers.py wrote: testdata/containers/extracted.tsv, and the check that a
// scan read each of those members, or reported it unread. Shared by the archive and cabinet tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tests/engine_harness.h"

namespace zarnkit::test {

inline std::wstring ContainerFolder() { return ModuleFolder() + L"testdata\\containers\\"; }

struct Extracted {
  std::string extractor, member;
  std::uint64_t size = 0;
  std::string sha256;
};

// The rows of extracted.tsv by archive.
inline std::map<std::string, std::vector<Extracted>> ReferenceExtractions() {
  std::map<std::string, std::vector<Extracted>> rows;
  const std::vector<std::uint8_t> bytes = ReadBytes(ContainerFolder() + L"extracted.tsv");
  std::stringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream cells_in(line);
    for (std::string cell; std::getline(cells_in, cell, '\t');) cells.push_back(cell);
    if (cells.size() != 5) continue;
    rows[cells[0]].push_back({cells[1], cells[2], std::stoull(cells[3]), cells[4]});
  }
  return rows;
}

// What one scan told about a container's members: each member's last status, by its name
// inside the container, and the SHA-256 of the bytes of each member that was scanned.
struct MembersSeen {
  std::map<std::string, std::int32_t> last_status;
  std::map<std::string, std::set<std::string>> scanned;
};

// Every member an extractor handed its user was read (scanned: the same bytes, with no verdict
// or with one) or reported unread (an error status); none is missing, reported empty, or read
// as other bytes.
// With `every_member_read` (a container whose parts and volumes are all there) each of them
// must have been read.
inline void ExpectReadOrReportedUnread(const std::string& archive, const std::vector<Extracted>& rows,
                                       const MembersSeen& seen, bool every_member_read = false) {
  for (const Extracted& row : rows) {
    SCOPED_TRACE(archive + ": " + row.member + " as " + row.extractor + " extracts it");
    const auto status = seen.last_status.find(row.member);
    ASSERT_NE(status, seen.last_status.end()) << "no AfterScan for it";
    const std::int32_t s = status->second;
    const bool read = s >= 0 && s <= 3;
    EXPECT_TRUE(read || (!every_member_read && (s < 0 || s == 0xEEEE))) << "status " << s;
    if (read) {
      const auto bytes = seen.scanned.find(row.member);
      EXPECT_TRUE(bytes != seen.scanned.end() && bytes->second.count(row.sha256) != 0)
          << "read as other bytes than the " << row.size << " the extractor wrote, status " << s;
    }
  }
}

}  // namespace zarnkit::test
