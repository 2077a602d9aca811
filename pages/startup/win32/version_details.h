// The version details the detail wizard shows of a program's file: four
// texts of its version resource, from the string table of the resource's
// first translation.
#pragma once

#include <string>

namespace tuvora::startup {

struct VersionDetails {
  std::wstring productVersion;
  std::wstring companyName;
  std::wstring legalTradeMarks;  // read, shown nowhere
  std::wstring comments;
};

// Each field is notSpecified unless the file has a version resource whose
// first translation's string table holds it. Never throws.
VersionDetails ReadVersionDetails(const std::wstring& path, const std::wstring& notSpecified);

}  // namespace tuvora::startup
