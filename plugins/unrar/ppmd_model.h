// PPMd variant H, the context model RAR 2.9/3.x uses for text blocks, with RAR's range
// decoder. The model predicts each byte from the longest earlier context that has been
// seen (up to the block's maximum order, 2..64 bytes); a context keeps the bytes that
// followed it with their counts. A byte the context has not seen is coded as an escape to
// the context one byte shorter, with the bytes already refused masked out, down to the
// order-0 context that holds all 256. Escapes are estimated adaptively: contexts with one
// byte use a table of binary probabilities indexed by the byte's count, the shorter
// context's size, the recent success and the high bits of this and the last byte; larger
// contexts that must escape past masked bytes use secondary-estimation (SEE) cells chosen
// by the number of bytes left, the context's total and the masked count. After each byte
// the model adds it to the contexts between the longest one and the one that coded it,
// giving the new entries counts inherited from the shorter context (information
// inheritance), and creates the contexts one byte longer; counts are halved once one
// passes 124. When the memory (ppmd_heap.h) runs out the model starts again from order 0.
//
// The symbols come through a range decoder. RAR's is carry-less: 32-bit low and range, a
// byte shifted in whenever the top bytes of low and low + range agree, and range cut to the
// next 32 KiB boundary when it falls under 2^15; its bytes come from the block's bit reader,
// byte-aligned. (Other containers of the same model code it with other range coders.)
//
// Decoding must follow the encoder's model step by step: the counts, the rescaling rule, the
// SEE cells and the memory bookkeeping all decide the next probability. A damaged stream
// can only choose wrong bytes; whatever it does, every step stays inside the heap and every
// loop is bounded, and a step the model cannot take answers -1.
#pragma once

#include <cstdint>

#include "plugins/unrar/lz_core.h"
#include "plugins/unrar/ppmd_heap.h"

namespace zarnkit::rar::ppmd {

// What the model asks of a range decoder; each call that takes a symbol also normalises,
// answering false (or -1) when the stream is damaged.
class RangeDecoder {
 public:
  virtual ~RangeDecoder() = default;
  // Where the next symbol lies in [0, total) (total >= 1); may answer total or more on damage.
  virtual std::uint32_t Threshold(std::uint32_t total) = 0;
  // Takes the symbol that covers [low, high) of the last threshold's total.
  virtual bool Decode(std::uint32_t low, std::uint32_t high) = 0;
  // A binary choice whose first outcome has size0 of 2^14: 0 or 1, -1 on damage.
  virtual int DecodeBit(std::uint32_t size0) = 0;
};

// RAR's range decoder over a bit reader.
class RarRangeDecoder final : public RangeDecoder {
 public:
  // The reader of the member being decoded (each member has its own).
  void Attach(BitInput* in) { in_ = in; }
  // Starts on the next four bytes.
  void Start();
  std::uint32_t Threshold(std::uint32_t total) override;
  bool Decode(std::uint32_t low, std::uint32_t high) override;
  int DecodeBit(std::uint32_t size0) override;

 private:
  bool Normalize();
  std::uint8_t NextByte() { return in_ ? std::uint8_t(in_->Bits(8)) : 0; }

  BitInput* in_ = nullptr;
  std::uint32_t low_ = 0, code_ = 0, range_ = 0;
};

class Model {
 public:
  static constexpr int kMaxOrder = 64;

  // A fresh model of memory bytes and maximum order (2..64); false when the memory cannot
  // be had.
  bool Start(std::uint32_t memory, int max_order);
  bool Started() const { return started_; }
  // Forgets the model (after damage: a later block must start a new one).
  void Stop() { started_ = false; }
  // The next byte, or -1 when the stream is damaged.
  int DecodeChar(RangeDecoder& rc);
  // Times the memory ran out and the model started over since Start.
  unsigned Restarts() const { return restarts_; }

 private:
  struct See {
    std::uint16_t summ;
    std::uint8_t shift;
    std::uint8_t count;
  };

  void Restart();
  void StartOver();
  void ClearMask();
  bool IsContext(std::uint32_t ctx);
  std::uint32_t FindState(std::uint32_t ctx, std::uint8_t symbol);
  bool DecodeBinary(std::uint32_t ctx, RangeDecoder& rc);
  bool DecodeFirst(std::uint32_t ctx, RangeDecoder& rc);
  bool DecodeMasked(std::uint32_t ctx, RangeDecoder& rc);
  void Rescale(std::uint32_t ctx);
  std::uint32_t CreateSuccessors(bool skip, std::uint32_t suffix_state);
  void UpdateModel();
  void SwapStates(std::uint32_t a, std::uint32_t b);

  // Context fields: the count of its bytes, then either the one byte's state (at +2) or the
  // total of counts and the offset of its state list; the shorter context at +8.
  std::uint32_t NumStats(std::uint32_t c) { return heap_.Get16(c); }
  void SetNumStats(std::uint32_t c, std::uint32_t n) { heap_.Put16(c, std::uint16_t(n)); }
  std::uint32_t SummFreq(std::uint32_t c) { return heap_.Get16(c + 2); }
  void SetSummFreq(std::uint32_t c, std::uint32_t n) { heap_.Put16(c + 2, std::uint16_t(n)); }
  std::uint32_t Stats(std::uint32_t c) { return heap_.Get32(c + 4); }
  void SetStats(std::uint32_t c, std::uint32_t s) { heap_.Put32(c + 4, s); }
  std::uint32_t Suffix(std::uint32_t c) { return heap_.Get32(c + 8); }
  void SetSuffix(std::uint32_t c, std::uint32_t s) { heap_.Put32(c + 8, s); }
  static std::uint32_t OneState(std::uint32_t c) { return c + 2; }
  // State fields (6 bytes): the byte, its count, the longer context that follows it (or the
  // text position after it, before that context exists).
  std::uint8_t Symbol(std::uint32_t s) { return heap_.Get8(s); }
  void SetSymbol(std::uint32_t s, std::uint8_t v) { heap_.Put8(s, v); }
  std::uint32_t Freq(std::uint32_t s) { return heap_.Get8(s + 1); }
  void SetFreq(std::uint32_t s, std::uint32_t v) { heap_.Put8(s + 1, std::uint8_t(v)); }
  std::uint32_t Successor(std::uint32_t s) { return heap_.Get32(s + 2); }
  void SetSuccessor(std::uint32_t s, std::uint32_t v) { heap_.Put32(s + 2, v); }

  Heap heap_;
  bool started_ = false;
  unsigned restarts_ = 0;
  std::uint32_t min_context_ = 0, max_context_ = 0, found_state_ = 0;
  int num_masked_ = 0, init_esc_ = 0, order_fall_ = 0, max_order_ = 0;
  std::int32_t run_length_ = 0, init_rl_ = 0;
  int prev_success_ = 0, hi_bits_flag_ = 0;
  std::uint8_t esc_count_ = 0;
  std::uint8_t char_mask_[256] = {};
  std::uint8_t ns_to_index_[256] = {};
  std::uint8_t ns_to_bs_index_[256] = {};
  std::uint8_t hb_to_flag_[256] = {};
  std::uint16_t bin_summ_[128][64] = {};
  See see_[25][16] = {};
  See dummy_see_ = {};
};

}  // namespace zarnkit::rar::ppmd
