// Builds signature base files (".AVB"; the layout is described in
// engine/bases/base_container.h): the banner, then for version "4.00" the
// unpacked size and an LZHUF stream, for "4.20"/"4.30"/"4.40" an aPLib safe
// block, then the four trailer bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "engine/filetypes/signature_record.h"

namespace zarnkit {

struct BaseBuildTime {
  int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The 250-byte banner; the title is cut so that the banner fits.
std::vector<uint8_t> MakeBaseBanner(const std::string& title, const BaseBuildTime& built, const std::string& version);

// A whole base file with `body` packed as `version` selects.
std::vector<uint8_t> MakeBaseFile(const std::string& title, const BaseBuildTime& built, const std::string& version,
                                  tuvora::ByteView body);

// The records back to back.
std::vector<uint8_t> JoinRecords(const std::vector<SignatureRecord>& records);

}  // namespace zarnkit
