// The two RAR decompressors: RAR 2.9/3.x (LZ blocks with their standard filters, and PPMd
// blocks, ppmd_model.h) and RAR 5 (with its filters). Each keeps its state across the
// members of a solid archive; the caller owns the window.
#pragma once

#include <cstdint>
#include <memory>

#include "plugins/unrar/lz_core.h"
#include "plugins/unrar/ppmd_model.h"

namespace zarnkit::rar {

// Outcome of decoding one member.
enum class UnpackResult { kOk, kBadData, kUnsupported, kWriteFailed, kNoMemory };

class Unpack29 {
 public:
  // Decodes one member from in into the window (BeginMember already called).
  // solid: the member continues the previous one's state.
  UnpackResult Decode(BitInput& in, Window& window, bool solid);

 private:
  UnpackResult ReadTables(BitInput& in);
  UnpackResult ReadPpmHeader(BitInput& in);
  UnpackResult ReadEndOfBlock(BitInput& in, bool& member_done);
  // One PPMd symbol: a byte, or after the escape byte a command (new block, end of the
  // member, a filter, a match).
  UnpackResult DecodePpm(BitInput& in, Window& window, bool& member_done);
  // A member that has all its bytes: the end mark the encoder put after them is read (with
  // any new block before it), so a solid stream's next member finds the state the encoder left.
  void ReadEndMark(BitInput& in);
  // A filter record of the stream: its first byte, then its length and body; next gives
  // each byte (or -1 when the stream is damaged).
  template <typename NextByte>
  UnpackResult ReadFilterRecord(NextByte next, Window& window);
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
  // PPMd: whether the current block is one, its escape byte, and the model (kept across
  // LZ blocks and solid members alike).
  bool ppm_block_ = false;
  int ppm_escape_ = 2;
  std::unique_ptr<ppmd::Model> ppm_;
  ppmd::RarRangeDecoder ppm_coder_;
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
