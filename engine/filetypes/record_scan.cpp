/*
 * This file runs a category's records in order against the page area. Each record is matched
 * either by the page-CRC matcher or by the kernel callback. The call optionally goes through a
 * runner, and any exception becomes a status. The first non-partial hit ends the scan.
 */
#include "engine/filetypes/record_scan.h"

namespace zarnkit {
namespace {

constexpr uint8_t kExtraVerdictKind = 2;

int32_t MatchOne(const SignatureRecord& record, const PageArea& area, const KernelRecordMatcher& kernel_match,
                 const MatchRunner& run_match) {
  const RecordMatch match = [&]() -> int32_t {
    if (!RecordMatchedByKernel(record)) return MatchSignature(record, area);
    // A kernel-matched record with no matcher counts as a miss.
    return kernel_match ? kernel_match(record) : 0;
  };
  try {
    return run_match ? run_match(match) : match();
  } catch (...) {
    return status::kKernelException;
  }
}

}  // namespace

RecordScanResult ScanRecords(const std::vector<SignatureRecord>& records, const PageArea& area, bool extra_verdicts,
                             const KernelRecordMatcher& kernel_match, const MatchRunner& run_match) {
  RecordScanResult result;
  std::optional<size_t> partial;
  for (size_t i = 0; i < records.size(); ++i) {
    const SignatureRecord record = records[i];
    // Kind-2 records are skipped unless extra verdicts are asked for.
    if (record.kind == kExtraVerdictKind && !extra_verdicts) continue;
    result.status = MatchOne(record, area, kernel_match, run_match);
    if (result.status == 0) continue;
    result.record = i;
    if (result.status != status::kPartial) break;
    // Partial hits do not stop the scan. Each one overwrites the last, so the last partial is
    // reported if nothing better follows.
    partial = i;
  }
  if (result.status == 0 && partial) {
    result.status = status::kPartial;
    result.record = partial;
  }
  // A kind-3 hit is reported as status 0 but keeps its record index.
  if (result.status == status::kFoundKind3) result.status = 0;
  return result;
}

bool PlainDisinfectionAllowed(uint32_t container_flags, int32_t status, const SignatureRecord& record) {
  // Allowed only with no container flags, a kind-0 or kind-1 hit, and a non-zero method.
  return container_flags == 0 && (status == status::kFoundKind0 || status == status::kFoundKind1) && record.method != 0;
}

}  // namespace zarnkit
