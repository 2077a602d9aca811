// Signature record: 103 bytes, packed, numbers little-endian unless told.
//
//   off size field
//     0    1 Kind      verdict kind 0..3 (a full match gives status Kind + 1)
//     1    1 TypeCode  kernel type code: picks the category that holds the record
//     2   30 Name      length byte (0..29) then up to 29 characters
//    32    1 Page1     page of check 1, 1..6 (anything else never matches)
//    33    2 Offset1   window 1 offset inside page Page1
//    35    2 Length1   window 1 length
//    37    4 Crc1      page CRC of window 1
//    41    2 Word1     the two page bytes at Offset1, reversed: [41] = byte Offset1+1, [42] = byte Offset1
//    43    1 Page2     page of check 2
//    44    2 Offset2   window 2 offset
//    46    2 Length2   window 2 length
//    48    4 Crc2      page CRC of window 2
//    52   36 kernel data: when byte 52 or byte 84 is not zero the kernel matches the record
//    88    1 Method    disinfection method of the kernel, 0 none
//    89   14 rest      not read by the engine; travels with the record
//
// Records are copied by value everywhere, so the class is the 103 bytes and
// nothing else; the accessors decode fields on demand.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/filetypes/byte_view.h"
#include "engine/filetypes/scan_limits.h"

namespace zarn {

class SignatureRecord {
 public:
  static constexpr size_t kNameField = 2;
  static constexpr size_t kNameMaxLength = 29;
  static constexpr size_t kKernelDataA = 52;
  static constexpr size_t kKernelDataB = 84;
  static constexpr size_t kMethodOffset = 88;

  SignatureRecord() { bytes_.fill(0); }

  // The first 103 bytes of the view, or nothing when it is shorter.
  static std::optional<SignatureRecord> FromBytes(ByteView bytes);

  const std::array<uint8_t, kSignatureRecordSize>& bytes() const { return bytes_; }
  std::array<uint8_t, kSignatureRecordSize>& bytes() { return bytes_; }

  uint8_t Kind() const { return bytes_[0]; }
  uint8_t TypeCode() const { return bytes_[1]; }
  std::string Name() const;
  uint8_t Page1() const { return bytes_[32]; }
  uint16_t Offset1() const { return Le16(33); }
  uint16_t Length1() const { return Le16(35); }
  uint32_t Crc1() const { return Le32(37); }
  // Word1 read big-endian: the value of the page bytes at Offset1 read little-endian.
  uint16_t Word1() const { return static_cast<uint16_t>(bytes_[41] << 8 | bytes_[42]); }
  uint8_t Page2() const { return bytes_[43]; }
  uint16_t Offset2() const { return Le16(44); }
  uint16_t Length2() const { return Le16(46); }
  uint32_t Crc2() const { return Le32(48); }
  bool MatchedByKernel() const { return bytes_[kKernelDataA] != 0 || bytes_[kKernelDataB] != 0; }
  uint8_t Method() const { return bytes_[kMethodOffset]; }

  bool operator==(const SignatureRecord& other) const = default;

 private:
  uint16_t Le16(size_t at) const { return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8); }
  uint32_t Le32(size_t at) const {
    return static_cast<uint32_t>(Le16(at)) | static_cast<uint32_t>(Le16(at + 2)) << 16;
  }

  std::array<uint8_t, kSignatureRecordSize> bytes_;
};

// Cuts an unpacked base body into records; a rest shorter than a record is dropped.
std::vector<SignatureRecord> ParseSignatureRecords(ByteView body);

// The fields of a record in readable form, as the base builder writes them.
struct SignatureFields {
  uint8_t kind = 0;
  uint8_t typeCode = 0;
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
};

SignatureRecord MakeSignatureRecord(const SignatureFields& fields);

}  // namespace zarn
