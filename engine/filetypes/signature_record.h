// Signature records (the packed 103-byte SignatureRecord of the binary
// interface, zarnkit_records.h): cutting a base body into records, the
// fields read in their stated byte order, and building a record from
// readable fields, as the base builder does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/api/zarnkit_records.h"
#include "common/byte_view.h"

namespace zarnkit {

// A signature record is a fixed 103-byte structure.
inline constexpr size_t kSignatureRecordSize = sizeof(SignatureRecord);

// The first 103 bytes of the view, or nothing when it is shorter.
std::optional<SignatureRecord> RecordFromBytes(tuvora::ByteView bytes);

// Cuts an unpacked base body into records; a rest shorter than a record is dropped.
std::vector<SignatureRecord> ParseSignatureRecords(tuvora::ByteView body);

// Word1 read big-endian: the value of the page bytes at Offset1 read little-endian.
inline uint16_t RecordWord1(const SignatureRecord& r) { return static_cast<uint16_t>(r.word1[0] << 8 | r.word1[1]); }

// The fields of a record in readable form.
struct SignatureFields {
  uint8_t kind = 0;
  uint8_t type_code = 0;
  std::string name;  // cut to 29 characters
  uint8_t page1 = 0;
  uint16_t offset1 = 0;
  uint16_t length1 = 0;
  uint32_t crc1 = 0;
  uint16_t word1 = 0;  // the page bytes at offset1 read little-endian
  uint8_t page2 = 0;
  uint16_t offset2 = 0;
  uint16_t length2 = 0;
  uint32_t crc2 = 0;
  uint8_t method = 0;
  std::array<uint8_t, 36> kernel_data{};  // bytes 52..87, for records the kernel matches
};

SignatureRecord MakeSignatureRecord(const SignatureFields& fields);

}  // namespace zarnkit
