// One loaded signature base as the base list shows it (IZarnBase): the file
// name as passed to LoadBase, the base version, the record count (unpacked
// size / 103) and the build date in DOS form. Immutable after creation.
#pragma once

#include <string>

#include "engine/api/counted.h"
#include "engine/api/zarnkit.h"

namespace zarnkit {

class TZarnBase final : public Counted<IZarnBase> {
 public:
  TZarnBase(std::string fileName, std::string version, int32_t recordCount, uint32_t dosDate)
      : fileName_(std::move(fileName)), version_(std::move(version)), recordCount_(recordCount), dosDate_(dosDate) {}

  const char* STDMETHODCALLTYPE GetFileName() override { return fileName_.c_str(); }
  const char* STDMETHODCALLTYPE GetDescription() override { return version_.c_str(); }
  int32_t STDMETHODCALLTYPE GetRecordCount() override { return recordCount_; }
  uint32_t STDMETHODCALLTYPE GetDate() override { return dosDate_; }

 private:
  std::string fileName_;
  std::string version_;
  int32_t recordCount_;
  uint32_t dosDate_;
};

}  // namespace zarnkit
