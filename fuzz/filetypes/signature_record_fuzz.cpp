// The record parser and the record scan on any base body, against a page
// area made of the same bytes: field reads stay inside the record, a scan
// answers a status with a record that exists.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/api/malware_name.h"
#include "engine/filetypes/record_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tuvora::ByteView body(data, size);
  const auto records = zarnkit::ParseSignatureRecords(body);
  if (records.size() != size / zarnkit::kSignatureRecordSize) abort();
  for (const auto& r : records)
    if (zarnkit::RecordDetectionName(r).size() > zarnkit::kRecordNameMax) abort();
  std::vector<uint8_t> pages(zarnkit::kPageAreaSize, 0);
  for (size_t i = 0; i < pages.size() && size > 0; ++i) pages[i] = data[i % size];
  const tuvora::ByteView area(pages.data(), pages.size());
  const zarnkit::PageCrcCache cache = zarnkit::ComputePageCrcCache(area, 2);
  const auto result = zarnkit::ScanRecords(records, {area, &cache}, size % 2 == 0,
                                        [](const zarnkit::SignatureRecord& r) -> uint16_t { return r.method; });
  if (result.record && *result.record >= records.size()) abort();
  if (result.status == 4) abort();
  return 0;
}
