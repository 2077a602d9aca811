// The record parser and the record scan on any base body, against a page
// area made of the same bytes: field reads stay inside the record, a scan
// answers a status with a record that exists.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/filetypes/record_scan.h"
#include "engine/filetypes/scan_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zarn::ByteView body(data, size);
  const auto records = zarn::ParseSignatureRecords(body);
  if (records.size() != size / zarn::kSignatureRecordSize) abort();
  for (const auto& r : records)
    if (r.Name().size() > zarn::SignatureRecord::kNameMaxLength) abort();
  std::vector<uint8_t> pages(zarn::kPageAreaSize, 0);
  for (size_t i = 0; i < pages.size() && size > 0; ++i) pages[i] = data[i % size];
  const zarn::ByteView area(pages.data(), pages.size());
  const zarn::PageCrcCache cache = zarn::ComputePageCrcCache(area, 2);
  const auto result = zarn::ScanRecords(records, {area, &cache}, size % 2 == 0,
                                        [](const zarn::SignatureRecord& r) -> uint16_t { return r.Method(); });
  if (result.record && *result.record >= records.size()) abort();
  if (result.status == 4) abort();
  return 0;
}
