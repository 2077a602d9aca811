#include "engine/filetypes/record_scan.h"

namespace zarn {
namespace {

constexpr uint8_t kExtraVerdictKind = 2;
constexpr int32_t kStatusPartial = 5;
constexpr int32_t kStatusKind3 = 4;

int32_t MatchOne(const SignatureRecord& record, const PageArea& area, const KernelRecordMatcher& kernelMatch) {
  if (!record.MatchedByKernel()) return MatchSignature(record, area);
  try {
    return kernelMatch ? kernelMatch(record) : 0;
  } catch (...) {
    return kStatusException;
  }
}

}  // namespace

RecordScanResult ScanRecords(const std::vector<SignatureRecord>& records, const PageArea& area, bool extraVerdicts,
                             const KernelRecordMatcher& kernelMatch) {
  RecordScanResult result;
  std::optional<size_t> partial;
  for (size_t i = 0; i < records.size(); ++i) {
    const SignatureRecord record = records[i];
    if (record.Kind() == kExtraVerdictKind && !extraVerdicts) continue;
    result.status = MatchOne(record, area, kernelMatch);
    if (result.status == 0) continue;
    result.record = i;
    if (result.status != kStatusPartial) break;
    partial = i;
  }
  if (result.status == 0 && partial) {
    result.status = kStatusPartial;
    result.record = partial;
  }
  if (result.status == kStatusKind3) result.status = 0;
  return result;
}

bool PlainDisinfectionAllowed(uint32_t containerFlags, int32_t status, const SignatureRecord& record) {
  return containerFlags == 0 && (status == 1 || status == 2) && record.Method() != 0;
}

}  // namespace zarn
