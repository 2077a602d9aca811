/*
 * Turns raw bytes into packed signature records and readable fields into records. RecordFromBytes
 * copies the first record-sized span of a view, ParseSignatureRecords steps through a base body
 * one record at a time, and MakeSignatureRecord fills a zeroed record field by field.
 */
#include "engine/filetypes/signature_record.h"

#include <algorithm>
#include <cstring>

namespace zarnkit {

std::optional<SignatureRecord> RecordFromBytes(tuvora::ByteView bytes) {
  const auto slice = bytes.Slice(0, kSignatureRecordSize);
  if (!slice) return std::nullopt;
  SignatureRecord record;
  std::memcpy(&record, slice->data(), kSignatureRecordSize);
  return record;
}

std::vector<SignatureRecord> ParseSignatureRecords(tuvora::ByteView body) {
  std::vector<SignatureRecord> records;
  records.reserve(body.size() / kSignatureRecordSize);
  // The loop stops at the first offset where a whole record no longer fits, so a shorter rest is
  // dropped; the dereference relies on Fits having just checked that same span.
  for (size_t at = 0; body.Fits(at, kSignatureRecordSize); at += kSignatureRecordSize)
    records.push_back(*RecordFromBytes(body.Rest(at)));
  return records;
}

SignatureRecord MakeSignatureRecord(const SignatureFields& f) {
  SignatureRecord r;
  // Zeroing first leaves the unused name bytes, and every field not set below, at 0.
  std::memset(&r, 0, sizeof r);
  r.kind = f.kind;
  r.type_code = f.type_code;
  // name[0] holds the length and the text follows it; a longer name is cut to kRecordNameMax
  // bytes.
  const size_t name_length = std::min(f.name.size(), kRecordNameMax);
  r.name[0] = static_cast<uint8_t>(name_length);
  std::memcpy(r.name + 1, f.name.data(), name_length);
  r.page1 = f.page1;
  r.offset1 = f.offset1;
  r.length1 = f.length1;
  r.crc1 = f.crc1;
  // word1 is stored high byte first, the order RecordWord1 reads it back in.
  r.word1[0] = static_cast<uint8_t>(f.word1 >> 8);
  r.word1[1] = static_cast<uint8_t>(f.word1);
  r.page2 = f.page2;
  r.offset2 = f.offset2;
  r.length2 = f.length2;
  r.crc2 = f.crc2;
  std::memcpy(r.kernel_data, f.kernel_data.data(), sizeof r.kernel_data);
  r.method = f.method;
  return r;
}

}  // namespace zarnkit
