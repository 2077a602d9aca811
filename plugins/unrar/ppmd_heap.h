// The memory of a PPMd variant H model, as the encoder manages it. The model's contexts and
// symbol lists live in one block of the size the stream names, addressed by 32-bit offsets:
// the bottom eighth (more or less) holds the text of recent symbols, growing upward; the rest
// is cut into 12-byte units. Contexts are taken one unit at a time from the top, symbol lists
// in runs of 1..128 units from the bottom of the unit area, and freed runs wait on 38 lists by
// size (1, 2, 3, 4, 6, 8, 10, 12, 15, 18, 21, 24, 28, 32, ... 128 units). When a list is empty
// and the two ends meet, the free runs are first glued to their free neighbours and cut again
// into standard sizes, then units are borrowed from the top of the text area.
//
// Decoding is exact only while this bookkeeping is the encoder's own: the moment an
// allocation fails decides when the model starts over, and which text is still free. So the
// arithmetic below keeps the encoder's unit sizes, list order and glue order. Offset 0 is the
// null reference (no unit starts there). Every access is bounds-checked: one outside the block
// reads zeros and writes nothing, and marks the heap as faulted for the caller to see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zarnkit::rar::ppmd {

constexpr std::uint32_t kUnitSize = 12;
constexpr unsigned kIndexCount = 38;
constexpr unsigned kMaxRunUnits = 128;

class Heap {
 public:
  Heap() = default;
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // Makes the block bytes long (kept when it already is); false when it cannot be had.
  bool Reserve(std::uint32_t bytes);
  std::uint32_t Size() const { return size_; }
  // Empties it: all text and units free.
  void Reset();

  std::uint32_t AllocContext();
  std::uint32_t AllocUnits(unsigned units);
  // A run of units grown by one unit (moved when its size class changes); 0 when no room.
  std::uint32_t ExpandUnits(std::uint32_t run, unsigned units);
  std::uint32_t ShrinkUnits(std::uint32_t run, unsigned units, unsigned new_units);
  void FreeUnits(std::uint32_t run, unsigned units);

  // The text area: [0, text) written; the units begin where it must stop.
  std::uint32_t Text() const { return text_; }
  // Appends one symbol to the text; false when the text has met the units.
  bool PushText(std::uint8_t symbol) {
    Put8(text_, symbol);
    ++text_;
    return text_ < units_start_;
  }
  void DropText() { --text_; }

  bool Faulted() const { return faulted_; }
  // The model found itself in a state no encoder makes.
  void Fail() { faulted_ = true; }
  // Whether [offset, offset + bytes) lies inside the block.
  bool Holds(std::uint32_t offset, std::uint32_t bytes) const {
    return offset <= size_ && bytes <= size_ - offset;
  }

  std::uint8_t Get8(std::uint32_t at) {
    return at < limit_ ? mem_[at] : Fault();
  }
  void Put8(std::uint32_t at, std::uint8_t v) {
    if (at < limit_) {
      mem_[at] = v;
    } else {
      Fault();
    }
  }
  std::uint16_t Get16(std::uint32_t at) { return Load<std::uint16_t>(at); }
  void Put16(std::uint32_t at, std::uint16_t v) { Store(at, v); }
  std::uint32_t Get32(std::uint32_t at) { return Load<std::uint32_t>(at); }
  void Put32(std::uint32_t at, std::uint32_t v) { Store(at, v); }
  // Whole states (and other small records) in and out of the block.
  void Read(std::uint32_t at, std::uint8_t* out, std::uint32_t bytes) {
    if (Inside(at, bytes)) {
      std::memcpy(out, mem_ + at, bytes);
    } else {
      std::memset(out, 0, bytes);
    }
  }
  void Write(std::uint32_t at, const std::uint8_t* data, std::uint32_t bytes) {
    if (Inside(at, bytes)) std::memcpy(mem_ + at, data, bytes);
  }
  // Copies bytes inside the block (the ranges may not overlap).
  void Copy(std::uint32_t to, std::uint32_t from, std::uint32_t bytes) {
    if (Inside(to, bytes) && Inside(from, bytes)) std::memcpy(mem_ + to, mem_ + from, bytes);
  }

 private:
  bool Inside(std::uint32_t at, std::uint32_t bytes) {
    if (at <= limit_ && bytes <= limit_ - at) return true;
    Fault();
    return false;
  }
  template <typename T>
  T Load(std::uint32_t at) {
    T v = 0;
    if (Inside(at, sizeof(T))) std::memcpy(&v, mem_ + at, sizeof(T));
    return v;
  }
  template <typename T>
  void Store(std::uint32_t at, T v) {
    if (Inside(at, sizeof(T))) std::memcpy(mem_ + at, &v, sizeof(T));
  }
  std::uint8_t Fault() {
    faulted_ = true;
    return 0;
  }
  void InsertNode(std::uint32_t run, unsigned index);
  std::uint32_t RemoveNode(unsigned index);
  void SplitBlock(std::uint32_t run, unsigned old_index, unsigned new_index);
  void GlueFreeBlocks();
  std::uint32_t AllocUnitsRare(unsigned index);

  std::uint8_t* mem_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t limit_ = 0;  // size_ and the one unit past it that the glue reads
  std::uint32_t text_ = 0;
  std::uint32_t units_start_ = 0;
  std::uint32_t lo_unit_ = 0;
  std::uint32_t hi_unit_ = 0;
  std::uint32_t free_[kIndexCount] = {};
  unsigned glue_count_ = 0;
  bool faulted_ = false;
};

}  // namespace zarnkit::rar::ppmd
