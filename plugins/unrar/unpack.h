// The two RAR decompressors: the LZ coding of RAR 2.9/3.x (with its standard filters;
// PPMd blocks are not supported) and of RAR 5 (with its filters). Each keeps its state
// across the members of a solid archive; the caller owns the window.
#pragma once

#include <cstdint>

#include "plugins/unrar/lz_core.h"

namespace zarnkit::rar {

// Outcome of decoding one member.
enum class UnpackResult { kOk, kBadData, kUnsupported, kWriteFailed };

class Unpack29 {
 public:
  // Decodes one member from in into the window (BeginMember already called).
  // solid: the member continues the previous one's state.
  UnpackResult Decode(BitInput& in, Window& window, bool solid);

 private:
  UnpackResult ReadTables(BitInput& in);
  UnpackResult ReadEndOfBlock(BitInput& in, bool& member_done);
  UnpackResult ReadFilterCode(BitInput& in, Window& window);
  UnpackResult AddFilter(const std::uint8_t* code, std::uint32_t size, Window& window);
  void InsertOldDistance(std::uint32_t distance);
  void ResetState();

  LzTables tables_;
  std::uint8_t old_lengths_[404] = {};
  bool tables_read_ = false;
  std::uint32_t old_distance_[4] = {};
  std::uint32_t last_length_ = 0;
  std::uint32_t prev_low_distance_ = 0;
  unsigned low_distance_repeats_ = 0;
  // Filters known by number (their kind and the last block length each was given).
  struct KnownFilter {
    int type;
    std::uint32_t last_length;
  };
  std::vector<KnownFilter> known_filters_;
  std::uint32_t last_filter_ = 0;
};

class Unpack50 {
 public:
  UnpackResult Decode(BitInput& in, Window& window, bool solid);

 private:
  struct BlockHeader {
    std::uint64_t end_bit = 0;
    bool tables = false;
    bool last = false;
  };
  bool ReadBlockHeader(BitInput& in, BlockHeader& header);
  bool ReadTables(BitInput& in);
  bool ReadFilter(BitInput& in, Window& window);

  LzTables tables_;
  bool tables_read_ = false;
  std::uint64_t old_distance_[4] = {};
  std::uint32_t last_length_ = 0;
};

// Filter kinds of the RAR 3.x filters recognised by their code.
enum Filter29 { kFilterE8 = 1, kFilterE8E9, kFilterItanium, kFilterDelta, kFilterRgb, kFilterAudio };
// RAR 5 filter kinds as the stream numbers them.
enum Filter50 { kFilter5Delta = 0, kFilter5E8 = 1, kFilter5E8E9 = 2, kFilter5Arm = 3 };

// The filter runners the window is given for members of each format.
FilterProc Filter29Proc();
FilterProc Filter50Proc();

}  // namespace zarnkit::rar
