#include "engine/filetypes/signature_record.h"

#include <algorithm>
#include <cstring>

namespace zarn {
namespace {

void PutLe16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(uint8_t* at, uint32_t value) {
  PutLe16(at, static_cast<uint16_t>(value));
  PutLe16(at + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace

std::optional<SignatureRecord> SignatureRecord::FromBytes(ByteView bytes) {
  const auto slice = bytes.Slice(0, kSignatureRecordSize);
  if (!slice) return std::nullopt;
  SignatureRecord record;
  std::memcpy(record.bytes_.data(), slice->data(), kSignatureRecordSize);
  return record;
}

std::string SignatureRecord::Name() const {
  const size_t length = std::min<size_t>(bytes_[kNameField], kNameMaxLength);
  return std::string(reinterpret_cast<const char*>(&bytes_[kNameField + 1]), length);
}

std::vector<SignatureRecord> ParseSignatureRecords(ByteView body) {
  std::vector<SignatureRecord> records;
  records.reserve(body.size() / kSignatureRecordSize);
  for (size_t at = 0; body.Fits(at, kSignatureRecordSize); at += kSignatureRecordSize)
    records.push_back(*SignatureRecord::FromBytes(body.Rest(at)));
  return records;
}

SignatureRecord MakeSignatureRecord(const SignatureFields& fields) {
  SignatureRecord record;
  uint8_t* b = record.bytes().data();
  b[0] = fields.kind;
  b[1] = fields.typeCode;
  const size_t nameLength = std::min(fields.name.size(), SignatureRecord::kNameMaxLength);
  b[SignatureRecord::kNameField] = static_cast<uint8_t>(nameLength);
  std::memcpy(b + SignatureRecord::kNameField + 1, fields.name.data(), nameLength);
  b[32] = fields.page1;
  PutLe16(b + 33, fields.offset1);
  PutLe16(b + 35, fields.length1);
  PutLe32(b + 37, fields.crc1);
  b[41] = static_cast<uint8_t>(fields.word1 >> 8);
  b[42] = static_cast<uint8_t>(fields.word1);
  b[43] = fields.page2;
  PutLe16(b + 44, fields.offset2);
  PutLe16(b + 46, fields.length2);
  PutLe32(b + 48, fields.crc2);
  b[SignatureRecord::kMethodOffset] = fields.method;
  return record;
}

}  // namespace zarn
