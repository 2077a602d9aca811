// What one top-level scan has opened and taken out, over every level below the object the
// client named: the containers open along the current path (archives, mail bases and mail
// files alike, so a chain that alternates them is held to one depth) and the members and
// bytes all of them have given. The dispatcher starts a new tree for each object a client
// names; the container categories count into it and refuse what would pass its bounds
// (engine/api/limits.h), so a small file holding thousands of large leaves ends quickly.
// A member refused at a bound gets status::kContainerLimit and is reported; once a bound is
// met the tree is spent and every later member of the scan is refused the same way.
#pragma once

#include <cstdint>

#include "engine/api/limits.h"

namespace zarnkit {

struct ScanTree {
  int depth = 0;  // containers open along the current path
  std::uint64_t members = 0;
  std::uint64_t bytes = 0;
  bool spent = false;

  bool CanOpenContainer() const { return depth < limits::kMaxContainerDepth; }

  // Counts one more member that would take `declared` bytes; false when that passes a bound.
  bool AdmitMember(std::uint64_t declared) {
    if (spent || ++members > limits::kMaxScanMembers || declared > limits::kMaxScanBytes - bytes) spent = true;
    return !spent;
  }
  // Adds the bytes a member really took (a reader may write more than it declared); false
  // when the total passes the bound.
  bool AddBytes(std::uint64_t written) {
    if (written > limits::kMaxScanBytes - bytes) {
      bytes = limits::kMaxScanBytes;
      spent = true;
    } else {
      bytes += written;
    }
    return !spent;
  }
};

}  // namespace zarnkit
