// The record scan every plain category runs, and the rule for plain
// disinfection.
//
// Records are tried in list (base-load) order. The first full match, or the
// first kernel answer other than 0 and 5, ends the scan with its record
// attached; a partial match (5) is remembered and survives only when no
// record matches fully; a full match of kind 3 (status 4) ends the scan as
// status 0 with its record attached, so that its name can be read. Kind-2
// records are tried only while extra verdicts are on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/filetypes/page_matcher.h"
#include "engine/filetypes/signature_record.h"

namespace zarnkit {

struct RecordScanResult {
  int32_t status = 0;
  std::optional<size_t> record;  // index of the attached record
};

// Matches a record through the kernel; answers its 16-bit status.
using KernelRecordMatcher = std::function<uint16_t(const SignatureRecord&)>;

// One record's match (the page matcher's or the kernel's) answering its status,
// and what runs it: the Win32 side runs it under a guard of its own; empty, it
// is called as it is.
using RecordMatch = std::function<int32_t()>;
using MatchRunner = std::function<int32_t(const RecordMatch&)>;

// `kernel_match` serves records whose kernel data is set. An exception in a
// record's match gives 0xEEEE for that record.
RecordScanResult ScanRecords(const std::vector<SignatureRecord>& records, const PageArea& area, bool extra_verdicts,
                             const KernelRecordMatcher& kernel_match, const MatchRunner& run_match = {});

// A file of its own (container flags 0) with a verdict of kind 0 or 1 and a
// record with a disinfection method may be disinfected by the kernel; anything
// else answers "cannot disinfect" without a kernel call.
bool PlainDisinfectionAllowed(uint32_t container_flags, int32_t status, const SignatureRecord& record);

}  // namespace zarnkit
