#include "engine/filetypes/record_scan.h"

namespace zarnkit {
namespace {

constexpr uint8_t kExtraVerdictKind = 2;

int32_t MatchOne(const SignatureRecord& record, const PageArea& area, const KernelRecordMatcher& kernelMatch,
                 const MatchRunner& runMatch) {
  const RecordMatch match = [&]() -> int32_t {
    if (!RecordMatchedByKernel(record)) return MatchSignature(record, area);
    return kernelMatch ? kernelMatch(record) : 0;
  };
  try {
    return runMatch ? runMatch(match) : match();
  } catch (...) {
    return status::kKernelException;
  }
}

}  // namespace

RecordScanResult ScanRecords(const std::vector<SignatureRecord>& records, const PageArea& area, bool extraVerdicts,
                             const KernelRecordMatcher& kernelMatch, const MatchRunner& runMatch) {
  RecordScanResult result;
  std::optional<size_t> partial;
  for (size_t i = 0; i < records.size(); ++i) {
    const SignatureRecord record = records[i];
    if (record.kind == kExtraVerdictKind && !extraVerdicts) continue;
    result.status = MatchOne(record, area, kernelMatch, runMatch);
    if (result.status == 0) continue;
    result.record = i;
    if (result.status != status::kPartial) break;
    partial = i;
  }
  if (result.status == 0 && partial) {
    result.status = status::kPartial;
    result.record = partial;
  }
  if (result.status == status::kFoundKind3) result.status = 0;
  return result;
}

bool PlainDisinfectionAllowed(uint32_t containerFlags, int32_t status, const SignatureRecord& record) {
  return containerFlags == 0 && (status == status::kFoundKind0 || status == status::kFoundKind1) && record.method != 0;
}

}  // namespace zarnkit
