#include "plugins/unrar/ppmd_heap.h"

#include <cstdlib>

namespace zarnkit::rar::ppmd {
namespace {

struct SizeClasses {
  std::uint8_t units[kIndexCount];       // units of each size class
  std::uint8_t index[kMaxRunUnits];      // the smallest class holding n + 1 units
};
// Four classes each of steps 1, 2, 3, then steps of 4 up to 128 units.
constexpr SizeClasses MakeSizeClasses() {
  SizeClasses t{};
  unsigned i = 0, k = 1;
  for (; i < 4; ++i, k += 1) t.units[i] = std::uint8_t(k);
  for (++k; i < 8; ++i, k += 2) t.units[i] = std::uint8_t(k);
  for (++k; i < 12; ++i, k += 3) t.units[i] = std::uint8_t(k);
  for (++k; i < kIndexCount; ++i, k += 4) t.units[i] = std::uint8_t(k);
  for (unsigned n = 0, c = 0; n < kMaxRunUnits; ++n) {
    if (t.units[c] < n + 1) ++c;
    t.index[n] = std::uint8_t(c);
  }
  return t;
}
constexpr SizeClasses kClasses = MakeSizeClasses();
static_assert(kClasses.units[kIndexCount - 1] == kMaxRunUnits, "the largest class is 128 units");

constexpr std::uint32_t Bytes(unsigned units) { return units * kUnitSize; }

// A free run while the glue works on it: a stamp, its length in units, and the two links
// of the list the glue keeps (at the offsets the free lists' own link does not use twice).
constexpr std::uint16_t kFreeStamp = 0xFFFF;
constexpr std::uint32_t kStampAt = 0, kUnitsAt = 2, kNextAt = 4, kPrevAt = 8;

}  // namespace

Heap::~Heap() { std::free(mem_); }

bool Heap::Reserve(std::uint32_t bytes) {
  if (mem_ && size_ == bytes) return true;
  std::free(mem_);
  // Not cleared: the model reads only what it wrote (the glue looks at the starts of units,
  // the first unused unit, which it clears, and the list head), so a large model's pages are
  // only touched where it grows into them. One unit more than the model's own: the glue's
  // list head, whose stamp ends every run.
  mem_ = static_cast<std::uint8_t*>(std::malloc(std::size_t(bytes) + kUnitSize));
  size_ = mem_ ? bytes : 0;
  limit_ = mem_ ? bytes + kUnitSize : 0;
  text_ = units_start_ = lo_unit_ = hi_unit_ = 0;
  return mem_ != nullptr;
}

void Heap::Reset() {
  std::memset(free_, 0, sizeof(free_));
  faulted_ = false;
  text_ = 0;
  // Seven eighths of the block, in whole units, at its top are units; the rest is text.
  const std::uint32_t units_bytes = kUnitSize * (size_ / 8 / kUnitSize * 7);
  units_start_ = lo_unit_ = size_ - units_bytes;
  hi_unit_ = lo_unit_ + units_bytes;
  glue_count_ = 0;
}

void Heap::InsertNode(std::uint32_t run, unsigned index) {
  Put32(run, free_[index]);
  free_[index] = run;
}

std::uint32_t Heap::RemoveNode(unsigned index) {
  const std::uint32_t run = free_[index];
  free_[index] = Get32(run);
  return run;
}

// What is left of a run of class old_index once new_index units are used goes back on the
// lists: one run when its length is a class, else the class below and the rest.
void Heap::SplitBlock(std::uint32_t run, unsigned old_index, unsigned new_index) {
  unsigned rest = kClasses.units[old_index] - kClasses.units[new_index];
  std::uint32_t at = run + Bytes(kClasses.units[new_index]);
  unsigned index = kClasses.index[rest - 1];
  if (kClasses.units[index] != rest) {
    InsertNode(at, --index);
    at += Bytes(kClasses.units[index]);
    rest -= kClasses.units[index];
  }
  InsertNode(at, kClasses.index[rest - 1]);
}

void Heap::GlueFreeBlocks() {
  const std::uint32_t head = size_;
  Put16(head + kStampAt, 0);
  Put32(head + kNextAt, head);
  Put32(head + kPrevAt, head);
  // The first unused unit must not pass for a free run.
  if (lo_unit_ != hi_unit_) Put8(lo_unit_, 0);
  // Every free run onto one list, each put in front, stamped with its length.
  for (unsigned i = 0; i < kIndexCount; ++i) {
    while (free_[i] != 0) {
      const std::uint32_t run = RemoveNode(i);
      const std::uint32_t first = Get32(head + kNextAt);
      Put32(run + kNextAt, first);
      Put32(run + kPrevAt, head);
      Put32(first + kPrevAt, run);
      Put32(head + kNextAt, run);
      Put16(run + kStampAt, kFreeStamp);
      Put16(run + kUnitsAt, kClasses.units[i]);
    }
  }
  // Each run swallows the free runs right after it, while its length fits 16 bits.
  for (std::uint32_t run = Get32(head + kNextAt); run != head && !faulted_; run = Get32(run + kNextAt)) {
    for (;;) {
      const std::uint32_t units = Get16(run + kUnitsAt);
      const std::uint32_t next = run + Bytes(units);
      if (Get16(next + kStampAt) != kFreeStamp) break;
      const std::uint32_t next_units = Get16(next + kUnitsAt);
      if (units + next_units >= 0x10000 || faulted_) break;
      const std::uint32_t after = Get32(next + kNextAt), before = Get32(next + kPrevAt);
      Put32(before + kNextAt, after);
      Put32(after + kPrevAt, before);
      Put16(run + kUnitsAt, std::uint16_t(units + next_units));
    }
  }
  // Back onto the lists by size: 128-unit pieces, then a class and at most one remainder.
  for (std::uint32_t run; (run = Get32(head + kNextAt)) != head && !faulted_;) {
    const std::uint32_t after = Get32(run + kNextAt), before = Get32(run + kPrevAt);
    Put32(before + kNextAt, after);
    Put32(after + kPrevAt, before);
    unsigned units = Get16(run + kUnitsAt);
    for (; units > kMaxRunUnits; units -= kMaxRunUnits, run += Bytes(kMaxRunUnits)) {
      InsertNode(run, kIndexCount - 1);
    }
    if (units == 0) continue;
    unsigned index = kClasses.index[units - 1];
    if (kClasses.units[index] != units) {
      const unsigned rest = units - kClasses.units[--index];
      InsertNode(run + Bytes(units - rest), rest - 1);
    }
    InsertNode(run, index);
  }
}

std::uint32_t Heap::AllocUnitsRare(unsigned index) {
  if (glue_count_ == 0) {
    glue_count_ = 255;
    GlueFreeBlocks();
    if (free_[index] != 0) return RemoveNode(index);
  }
  unsigned i = index;
  do {
    if (++i == kIndexCount) {
      // Nothing larger is free: borrow from the top of the text area while it lasts.
      --glue_count_;
      const std::uint32_t bytes = Bytes(kClasses.units[index]);
      if (units_start_ - text_ > bytes) {
        units_start_ -= bytes;
        return units_start_;
      }
      return 0;
    }
  } while (free_[i] == 0);
  const std::uint32_t run = RemoveNode(i);
  SplitBlock(run, i, index);
  return run;
}

std::uint32_t Heap::AllocUnits(unsigned units) {
  if (units == 0 || units > kMaxRunUnits) {
    Fault();
    return 0;
  }
  const unsigned index = kClasses.index[units - 1];
  if (free_[index] != 0) return RemoveNode(index);
  const std::uint32_t bytes = Bytes(kClasses.units[index]);
  if (hi_unit_ - lo_unit_ >= bytes) {
    const std::uint32_t run = lo_unit_;
    lo_unit_ += bytes;
    return run;
  }
  return AllocUnitsRare(index);
}

std::uint32_t Heap::AllocContext() {
  if (hi_unit_ != lo_unit_) return hi_unit_ -= kUnitSize;
  if (free_[0] != 0) return RemoveNode(0);
  return AllocUnitsRare(0);
}

std::uint32_t Heap::ExpandUnits(std::uint32_t run, unsigned units) {
  if (units == 0 || units >= kMaxRunUnits) {
    Fault();
    return 0;
  }
  const unsigned old_index = kClasses.index[units - 1];
  if (old_index == kClasses.index[units]) return run;
  const std::uint32_t moved = AllocUnits(units + 1);
  if (moved != 0) {
    Copy(moved, run, Bytes(units));
    InsertNode(run, old_index);
  }
  return moved;
}

std::uint32_t Heap::ShrinkUnits(std::uint32_t run, unsigned units, unsigned new_units) {
  if (new_units == 0 || new_units > units || units > kMaxRunUnits) {
    Fault();
    return run;
  }
  const unsigned old_index = kClasses.index[units - 1], new_index = kClasses.index[new_units - 1];
  if (old_index == new_index) return run;
  if (free_[new_index] != 0) {
    const std::uint32_t moved = RemoveNode(new_index);
    Copy(moved, run, Bytes(new_units));
    InsertNode(run, old_index);
    return moved;
  }
  SplitBlock(run, old_index, new_index);
  return run;
}

void Heap::FreeUnits(std::uint32_t run, unsigned units) {
  if (units == 0 || units > kMaxRunUnits) {
    Fault();
    return;
  }
  InsertNode(run, kClasses.index[units - 1]);
}

}  // namespace zarnkit::rar::ppmd
