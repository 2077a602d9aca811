// The readable record table the base builder reads: one record per line,
// thirteen (or fourteen) fields separated by '|', numbers decimal or 0x-hexadecimal:
//
//   kind|type|name|page1|offset1|length1|crc1|word1|page2|offset2|length2|crc2|method
//
// word1 is the value of the two page bytes at offset1 read little-endian. A fourteenth
// field MODE:PAGE:OFFSET:HEX gives the record kernel data, so that the kernel matches it:
// mode 1 the pattern at OFFSET of PAGE, mode 2 anywhere in PAGE; 1 to 27 pattern bytes.
// Empty lines and lines starting with '#' are skipped; spaces around fields
// are trimmed (a name keeps its inner spaces).
#pragma once

#include <string>
#include <vector>

#include "engine/filetypes/signature_record.h"

namespace zarnkit {

struct RecordTable {
  std::vector<SignatureFields> records;
  std::string error;  // "line N: ..." for the first bad line; empty when all were read
};

RecordTable ParseRecordTable(const std::string& text);

}  // namespace zarnkit
