/*
 * The PPMd variant H model that turns range-decoder intervals into bytes. DecodeChar codes in the
 * current context, with DecodeBinary for contexts of one symbol and DecodeFirst for the rest; each
 * escape masks the symbols seen and moves to a suffix, where DecodeMasked works with a SEE cell,
 * until found_state_ is set. Then the model either follows the found state's successor or calls
 * UpdateModel, which adds the symbol to every context escaped from and builds longer contexts with
 * CreateSuccessors. Running out of heap calls StartOver, and a faulted heap stops the model until
 * Start runs again. RarRangeDecoder serves calls in pairs: Threshold scales the range, then Decode
 * takes an interval in those units.
 */
#include "plugins/unrar/ppmd_model.h"

#include <cstring>

namespace zarnkit::rar::ppmd {
namespace {

// Caps a SEE cell's shift, and BinMean divides by 2^7.
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kTotalBits = 14;                 // binary probabilities are out of 2^14
constexpr std::uint32_t kBinScale = 1u << kTotalBits;
constexpr std::uint32_t kInterval = 1u << 7;
// A count above this makes the context rescale.
constexpr std::uint32_t kMaxFreq = 124;
// One symbol's state record; lists hold two per 12-byte unit.
constexpr std::uint32_t kStateSize = 6;
// Normalize shifts in a byte while low and low + range share their top byte, or while range is
// below 2^15.
constexpr std::uint32_t kTop = 1u << 24, kBottom = 1u << 15;
// Shifts the range decoder may need after one symbol; more means the stream is damaged.
constexpr int kMaxNormalizeSteps = 32;

// The escape estimate a new context inherits after a binary context escaped, by the
// binary probability's top four bits.
constexpr std::uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
// Indexed by the binary column's low three bits, and divided by the count row plus 2 in Restart.
constexpr std::uint16_t kInitBinEscape[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

// A binary probability's drift toward its recent outcome: 1/128 of it, rounded.
constexpr std::uint32_t BinMean(std::uint32_t summ) { return (summ + (1u << (kPeriodBits - 2))) >> kPeriodBits; }

}  // namespace

// SEE cells: a sum of escape estimates and the shift that makes it a mean; the period of
// adaptation doubles each time the cell has been used 3 << shift times, up to 2^7.
namespace {
// Templated so that see_ cells and dummy_see_ share one code path.
struct SeeOps {
  template <typename See>
  static void Init(See& s, unsigned value) {
    // Shift 3 stores the mean times 8: value 10 gives summ 80, which Mean reads back as 10.
    s.shift = kPeriodBits - 4;
    s.summ = std::uint16_t(value << s.shift);
    s.count = 4;
  }
  template <typename See>
  static std::uint32_t Mean(See& s) {
    // Each use drains the sum by its mean: summ 80 with shift 3 gives 10 and leaves 70. A mean of
    // 0 becomes 1, so the escape's weight is never zero.
    const std::uint32_t mean = std::uint32_t(s.summ) >> s.shift;
    s.summ = std::uint16_t(s.summ - mean);
    return mean + (mean == 0);
  }
  template <typename See>
  static void Update(See& s) {
    // Once shift reaches 7 the cell stops changing; until then each period is 3 << shift uses.
    if (s.shift < kPeriodBits && --s.count == 0) {
      s.summ = std::uint16_t(s.summ * 2);
      s.count = std::uint8_t(3u << s.shift++);
    }
  }
};
}  // namespace

// Rejects orders below 2 or above kMaxOrder. Reserve keeps a block that is already this size.
bool Model::Start(std::uint32_t memory, int max_order) {
  started_ = false;
  if (max_order < 2 || max_order > kMaxOrder || !heap_.Reserve(memory)) return false;
  esc_count_ = 1;
  max_order_ = max_order;
  restarts_ = 0;
  Restart();
  ns_to_bs_index_[0] = 0;
  ns_to_bs_index_[1] = 2;
  // By the suffix's symbol count minus one: 0 for one symbol, 2 for two, 4 for three to eleven, 6
  // for more.
  std::memset(ns_to_bs_index_ + 2, 4, 9);
  std::memset(ns_to_bs_index_ + 11, 6, 256 - 11);
  for (unsigned i = 0; i < 3; ++i) ns_to_index_[i] = std::uint8_t(i);
  // Counts 0..2 map to themselves, then runs grow by one: 3, then 4 4, then 5 5 5, then four 6s,
  // and so on.
  for (unsigned i = 3, m = 3, k = 1, step = 1; i < 256; ++i) {
    ns_to_index_[i] = std::uint8_t(m);
    if (--k == 0) {
      k = ++step;
      ++m;
    }
  }
  // Symbols from 0x40 up carry flag 8, which DecodeBinary and DecodeMasked add into their cell
  // indexes.
  std::memset(hb_to_flag_, 0, 0x40);
  std::memset(hb_to_flag_ + 0x40, 0x08, 0x100 - 0x40);
  // Shift 7 makes SeeOps::Update leave this cell alone.
  dummy_see_ = {0, kPeriodBits, 0};
  // A heap fault during Restart leaves the model unstarted.
  started_ = !heap_.Faulted();
  return started_;
}

void Model::Restart() {
  std::memset(char_mask_, 0, sizeof(char_mask_));
  heap_.Reset();
  // Order 6 gives -7; a negative run length sets bit 0x20 of the binary column.
  init_rl_ = -(max_order_ < 12 ? max_order_ : 12) - 1;
  // The root context has no suffix and holds all 256 symbols with count 1; its sum of 257 leaves 1
  // for the escape.
  min_context_ = max_context_ = heap_.AllocContext();
  SetSuffix(min_context_, 0);
  order_fall_ = max_order_;
  SetNumStats(min_context_, 256);
  SetSummFreq(min_context_, 257);
  // 256 states of 6 bytes fill 128 units of 12 bytes.
  const std::uint32_t stats = heap_.AllocUnits(256 / 2);
  // DecodeFirst refuses an escape while found_state_ is 0, and DecodeBinary reads its symbol, so
  // the first symbol gets symbol 0 as its predecessor.
  found_state_ = stats;
  SetStats(min_context_, stats);
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t s = stats + i * kStateSize;
    SetSymbol(s, std::uint8_t(i));
    SetFreq(s, 1);
    SetSuccessor(s, 0);
  }
  run_length_ = init_rl_;
  prev_success_ = 0;
  for (unsigned i = 0; i < 128; ++i) {
    for (unsigned k = 0; k < 8; ++k) {
      // Escape probabilities out of 2^14 that fall as the count row i grows; the 8 columns repeat
      // across the 64 slots.
      for (unsigned m = 0; m < 64; m += 8) bin_summ_[i][k + m] = std::uint16_t(kBinScale - kInitBinEscape[k] / (i + 2));
    }
  }
  for (unsigned i = 0; i < 25; ++i) {
    // Row i starts with mean 5i + 10: 10 for row 0, 130 for row 24.
    for (unsigned k = 0; k < 16; ++k) SeeOps::Init(see_[i][k], 5 * i + 10);
  }
}

// The memory ran out: the model starts again from order 0, and the mask with it.
void Model::StartOver() {
  // Restart leaves esc_count_ alone; zero here makes DecodeChar call ClearMask once UpdateModel
  // returns.
  Restart();
  esc_count_ = 0;
  ++restarts_;
}

// A symbol counts as masked only while its char_mask_ entry equals esc_count_, so zeroing the
// entries and setting 1 unmasks every symbol.
void Model::ClearMask() {
  esc_count_ = 1;
  std::memset(char_mask_, 0, sizeof(char_mask_));
}

// Units lie above the text, so an offset at or below Text() points into the text and is not a
// context.
bool Model::IsContext(std::uint32_t ctx) { return ctx > heap_.Text() && heap_.Holds(ctx, kUnitSize); }

// The state of symbol in ctx's list. A shorter context holds every symbol of the longer
// ones, so the encoder searches without a bound; so does this, up to the end of the heap.
std::uint32_t Model::FindState(std::uint32_t ctx, std::uint8_t symbol) {
  for (std::uint32_t s = Stats(ctx); heap_.Holds(s, kStateSize); s += kStateSize) {
    if (Symbol(s) == symbol) return s;
  }
  return 0;
}

// Goes through buffers because Heap::Copy takes no overlapping ranges and a swap needs a
// temporary.
void Model::SwapStates(std::uint32_t a, std::uint32_t b) {
  std::uint8_t x[kStateSize], y[kStateSize];
  heap_.Read(a, x, kStateSize);
  heap_.Read(b, y, kStateSize);
  heap_.Write(a, y, kStateSize);
  heap_.Write(b, x, kStateSize);
}

// Primes code_ with four bytes and opens the full 32-bit range.
void RarRangeDecoder::Start() {
  low_ = code_ = 0;
  range_ = 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | NextByte();
}

// Leaves range_ scaled for the Decode that must follow. A range that fell to zero gives
// 0xFFFFFFFF, which every caller's count >= scale check rejects.
std::uint32_t RarRangeDecoder::Threshold(std::uint32_t total) {
  range_ /= total;
  return range_ != 0 ? (code_ - low_) / range_ : 0xFFFFFFFFu;
}

// low and high are in the units Threshold left in range_.
bool RarRangeDecoder::Decode(std::uint32_t low, std::uint32_t high) {
  low_ += range_ * low;
  range_ *= high - low;
  return Normalize();
}

// size0 is the probability of bit 0 out of 2^14; -1 reports a failed normalize.
int RarRangeDecoder::DecodeBit(std::uint32_t size0) {
  range_ >>= kTotalBits;
  const std::uint32_t count = range_ != 0 ? (code_ - low_) / range_ : 0xFFFFFFFFu;
  if (count < size0) return Decode(0, size0) ? 0 : -1;
  return Decode(size0, kBinScale) ? 1 : -1;
}

bool RarRangeDecoder::Normalize() {
  for (int step = 0;; ++step) {
    // When the top bytes differ but range is below 2^15, range is cut to end at the next 2^15
    // boundary of low, and a byte is shifted in.
    if ((low_ ^ (low_ + range_)) >= kTop) {
      if (range_ >= kBottom) return true;
      range_ = (0u - low_) & (kBottom - 1);
    }
    // More shifts than this for one symbol mean the stream is damaged.
    if (step == kMaxNormalizeSteps) return false;
    code_ = (code_ << 8) | NextByte();
    range_ <<= 8;
    low_ <<= 8;
  }
}

// A context of one symbol: its probability comes from the binary table.
bool Model::DecodeBinary(std::uint32_t ctx, RangeDecoder& rc) {
  // The lone state is kept inside the context; bin_summ_ has 128 count rows, hence the bound.
  const std::uint32_t s = OneState(ctx);
  const std::uint32_t freq = Freq(s);
  if (freq == 0 || freq > 128) return false;
  hi_bits_flag_ = hb_to_flag_[Symbol(found_state_)];
  const std::uint8_t symbol = Symbol(s);
  // prev_success_ (0 or 1), the suffix's size index (0 to 6), the previous symbol's flag (0 or 8),
  // twice this symbol's flag (0 or 16) and 0x20 for a negative run sum to at most 63, within the
  // 64 columns.
  const unsigned column = prev_success_ + ns_to_bs_index_[(NumStats(Suffix(ctx)) - 1) & 0xFF] + hi_bits_flag_ +
                          2 * hb_to_flag_[symbol] + (run_length_ < 0 ? 0x20 : 0);
  std::uint16_t& bs = bin_summ_[freq - 1][column];
  const int bit = rc.DecodeBit(bs);
  if (bit < 0) return false;
  // The symbol itself: its probability gains kInterval less its drift, and its count grows up to
  // 128.
  if (bit == 0) {
    found_state_ = s;
    SetFreq(s, freq + (freq < 128));
    bs = std::uint16_t(bs + kInterval - BinMean(bs));
    prev_success_ = 1;
    run_length_ = std::int32_t(std::uint32_t(run_length_) + 1);
  } else {
    // Escape: the symbol is masked, and bits 10..13 of the lowered probability pick the escape
    // estimate that UpdateModel gives a context turning from binary to a list. found_state_ 0
    // makes DecodeChar descend.
    bs = std::uint16_t(bs - BinMean(bs));
    init_esc_ = kExpEscape[(bs >> 10) & 15];
    num_masked_ = 1;
    char_mask_[symbol] = esc_count_;
    prev_success_ = 0;
    found_state_ = 0;
  }
  return true;
}

// A context of several symbols, none masked: the counts themselves are the probabilities,
// the escape has what the total holds beyond them.
bool Model::DecodeFirst(std::uint32_t ctx, RangeDecoder& rc) {
  // The first state is tested alone because the list is kept roughly sorted, most frequent first.
  const std::uint32_t scale = SummFreq(ctx);
  const std::uint32_t n = NumStats(ctx);
  if (scale == 0 || n < 2 || n > 256) return false;
  const std::uint32_t count = rc.Threshold(scale);
  if (count >= scale) return false;
  std::uint32_t p = Stats(ctx);
  std::uint32_t hi = Freq(p);
  if (count < hi) {
    if (!rc.Decode(0, hi)) return false;
    // Success means the first symbol held over half the total: hi 60 of scale 100 gives 1.
    prev_success_ = 2 * hi > scale;
    run_length_ = std::int32_t(std::uint32_t(run_length_) + std::uint32_t(prev_success_));
    hi += 4;
    found_state_ = p;
    SetFreq(p, hi);
    SetSummFreq(ctx, scale + 4);
    if (hi > kMaxFreq) Rescale(ctx);
    return true;
  }
  if (found_state_ == 0) return false;
  prev_success_ = 0;
  // Running sum over the remaining states; if all n are passed, the count lies in the escape's
  // share beyond them.
  for (std::uint32_t left = n - 1;; --left) {
    p += kStateSize;
    hi += Freq(p);
    if (hi > count) break;
    if (left == 1) {  // past the last symbol: an escape
      hi_bits_flag_ = hb_to_flag_[Symbol(found_state_)];
      if (!rc.Decode(hi, scale)) return false;
      num_masked_ = int(n);
      found_state_ = 0;
      // p walks back over all n states, masking each.
      for (std::uint32_t i = 0; i < n; ++i, p -= kStateSize) char_mask_[Symbol(p)] = esc_count_;
      return true;
    }
  }
  if (!rc.Decode(hi - Freq(p), hi)) return false;
  found_state_ = p;
  SetFreq(p, Freq(p) + 4);
  SetSummFreq(ctx, SummFreq(ctx) + 4);
  // One bubble step keeps the list roughly sorted.
  if (Freq(p) > Freq(p - kStateSize)) {
    SwapStates(p, p - kStateSize);
    found_state_ = p -= kStateSize;
    if (Freq(p) > kMaxFreq) Rescale(ctx);
  }
  return true;
}

// A context reached by escapes: the symbols of the longer contexts are masked, and the
// escape's estimate comes from a SEE cell.
bool Model::DecodeMasked(std::uint32_t ctx, RangeDecoder& rc) {
  // diff is how many symbols here are not yet masked.
  const std::uint32_t n = NumStats(ctx);
  const int diff = int(n) - num_masked_;
  if (n > 256 || diff <= 0) return false;
  See* see;
  std::uint32_t scale;
  if (n != 256) {
    const int longer = int(NumStats(Suffix(ctx))) - int(n);
    // The row comes from diff; the column adds bits for fewer unmasked symbols than the suffix
    // adds, a small total for n symbols, more masked than unmasked, and hi_bits_flag_ (0 or 8), at
    // most 15.
    see = &see_[ns_to_index_[diff - 1]][(diff < longer) + 2 * (SummFreq(ctx) < 11 * n) +
                                        4 * (num_masked_ > diff) + hi_bits_flag_];
    scale = SeeOps::Mean(*see);
  } else {
    // The 256-symbol context uses a fixed escape weight of 1 and a cell that never adapts.
    see = &dummy_see_;
    scale = 1;
  }
  std::uint32_t unmasked[256];
  std::uint32_t hi = 0;
  std::uint32_t s = Stats(ctx);
  for (int i = 0; i < diff; ++i, s += kStateSize) {
    // Skips masked states; the bound keeps the scan inside the heap.
    for (; char_mask_[Symbol(s)] == esc_count_; s += kStateSize) {
      if (!heap_.Holds(s, kStateSize)) return false;
    }
    hi += Freq(s);
    unmasked[i] = s;
  }
  scale += hi;
  const std::uint32_t count = rc.Threshold(scale);
  if (count >= scale) return false;
  if (count < hi) {
    int i = 0;
    hi = Freq(unmasked[0]);
    while (hi <= count && i + 1 < diff) hi += Freq(unmasked[++i]);
    const std::uint32_t p = unmasked[i];
    if (!rc.Decode(hi - Freq(p), hi)) return false;
    SeeOps::Update(*see);
    found_state_ = p;
    SetFreq(p, Freq(p) + 4);
    SetSummFreq(ctx, SummFreq(ctx) + 4);
    if (Freq(p) > kMaxFreq) Rescale(ctx);
    // Raising esc_count_ makes every current mask entry stale without clearing the array.
    ++esc_count_;
    run_length_ = init_rl_;
  } else {
    if (!rc.Decode(hi, scale)) return false;
    // Every remaining symbol is masked and num_masked_ becomes n, so DecodeChar's descent skips
    // suffixes of exactly n symbols.
    for (int i = 0; i < diff; ++i) char_mask_[Symbol(unmasked[i])] = esc_count_;
    see->summ = std::uint16_t(see->summ + scale);
    num_masked_ = int(n);
  }
  return true;
}

// Halves the counts of ctx (the found symbol first, with a bonus), keeps them sorted,
// drops the symbols that reach zero and gives the escape half its share.
void Model::Rescale(std::uint32_t ctx) {
  const std::uint32_t old_ns = NumStats(ctx);
  const std::uint32_t stats = Stats(ctx);
  // The found state must be one of ctx's own states, or the shifts below would leave the list.
  if (old_ns < 2 || old_ns > 256 || found_state_ < stats || (found_state_ - stats) % kStateSize != 0 ||
      (found_state_ - stats) / kStateSize >= old_ns) {
    heap_.Fail();  // not a model the encoder could have made
    return;
  }
  // The found symbol moves to the front and takes the bonus before halving.
  for (std::uint32_t p = found_state_; p != stats; p -= kStateSize) SwapStates(p, p - kStateSize);
  SetFreq(stats, Freq(stats) + 4);
  SetSummFreq(ctx, SummFreq(ctx) + 4);
  // The total minus every symbol's count, subtracted one by one below, leaves the escape's share.
  int esc_freq = int(SummFreq(ctx)) - int(Freq(stats));
  // Only with order_fall_ at zero does a count of 1 halve to 0 and get dropped.
  const std::uint32_t adder = order_fall_ != 0;
  std::uint32_t summ = (Freq(stats) + adder) >> 1;
  SetFreq(stats, summ);
  std::uint32_t p = stats;
  for (std::uint32_t i = 1; i < old_ns; ++i) {
    p += kStateSize;
    esc_freq -= int(Freq(p));
    const std::uint32_t f = (Freq(p) + adder) >> 1;
    SetFreq(p, f);
    summ += f;
    // Insertion step: the state moves up past smaller counts, so the list stays sorted descending.
    if (f > Freq(p - kStateSize)) {
      std::uint8_t moving[kStateSize];
      heap_.Read(p, moving, kStateSize);
      std::uint32_t at = p;
      do {
        std::uint8_t prev[kStateSize];
        heap_.Read(at - kStateSize, prev, kStateSize);
        heap_.Write(at, prev, kStateSize);
        at -= kStateSize;
      } while (at != stats && f > Freq(at - kStateSize));
      heap_.Write(at, moving, kStateSize);
    }
  }
  std::uint32_t ns = old_ns;
  // Sorting puts the zero counts at the tail.
  if (Freq(p) == 0) {
    std::uint32_t zeros = 0;
    do {
      ++zeros;
      p -= kStateSize;
    } while (Freq(p) == 0 && p != stats);
    esc_freq += int(zeros);
    ns -= zeros;
    SetNumStats(ctx, ns);
    // One symbol left: its count is halved, rounding up, as often as the escape share halves down
    // to 1; the state moves inline and the list's units are freed.
    if (ns == 1) {
      std::uint8_t only[kStateSize];
      heap_.Read(stats, only, kStateSize);
      do {
        only[1] = std::uint8_t(only[1] - (only[1] >> 1));
        esc_freq >>= 1;
      } while (esc_freq > 1);
      heap_.FreeUnits(stats, (old_ns + 1) >> 1);
      heap_.Write(OneState(ctx), only, kStateSize);
      found_state_ = OneState(ctx);
      return;
    }
  }
  // The escape keeps half its share, rounded up: 7 becomes 4.
  esc_freq -= esc_freq >> 1;
  SetSummFreq(ctx, summ + std::uint32_t(esc_freq));
  const unsigned n0 = (old_ns + 1) >> 1, n1 = (ns + 1) >> 1;
  // Six states fill 3 units; cutting them to 4 needs only 2, so the list shrinks.
  if (n0 != n1) SetStats(ctx, heap_.ShrinkUnits(stats, n0, n1));
  found_state_ = Stats(ctx);
}

// Creates the contexts one symbol longer along the suffixes whose state of the found symbol
// still points into the text (all at the same place), each holding the one symbol that
// followed there, with a count inherited from the shortest context that knows it.
std::uint32_t Model::CreateSuccessors(bool skip, std::uint32_t suffix_state) {
  std::uint32_t pc = min_context_;
  // A successor pointing into the text, at the byte that followed the found symbol there.
  const std::uint32_t up_branch = Successor(found_state_);
  const std::uint8_t symbol = Symbol(found_state_);
  std::uint32_t chain[kMaxOrder];
  unsigned n = 0;
  if (!skip) chain[n++] = found_state_;
  // With skip, found_state_ is not in the chain; UpdateModel points it at the result itself.
  if (skip || Suffix(pc) != 0) {
    std::uint32_t p = suffix_state;
    if (p != 0) pc = Suffix(pc);
    // The first suffix's state comes from UpdateModel when given; later ones are searched.
    for (bool given = p != 0;; given = false) {
      if (!given) {
        pc = Suffix(pc);
        if (!IsContext(pc)) return 0;
        p = NumStats(pc) != 1 ? FindState(pc, symbol) : OneState(pc);
        if (p == 0) return 0;
      }
      // A state with another successor already points at a real context, which becomes the base of
      // the new chain.
      if (Successor(p) != up_branch) {
        pc = Successor(p);
        break;
      }
      if (n == kMaxOrder) return 0;
      chain[n++] = p;
      if (Suffix(pc) == 0) break;
    }
  }
  if (n == 0) return pc;
  const std::uint8_t up_symbol = heap_.Get8(up_branch);
  const std::uint32_t up_successor = up_branch + 1;
  std::uint32_t up_freq;
  if (NumStats(pc) != 1) {
    if (pc <= heap_.Text()) return 0;
    const std::uint32_t p = FindState(pc, up_symbol);
    if (p == 0) return 0;
    // cf is the count above 1 and s0 the other counts above 1. cf 3 with s0 20 gives 1; cf 10 with
    // s0 10 gives 1 + 49 / 20 = 3.
    const std::uint32_t cf = Freq(p) - 1;
    const std::uint32_t s0 = SummFreq(pc) - NumStats(pc) - cf;
    if (2 * cf <= s0) {
      up_freq = 1 + (5 * cf > s0);
    } else {
      up_freq = 1 + (2 * cf + 3 * s0 - 1) / (2 * s0);
    }
  } else {
    up_freq = Freq(OneState(pc));
  }
  // Built from shortest to longest: each new context's suffix is the previous one, popping the
  // chain from its end.
  do {
    const std::uint32_t c = heap_.AllocContext();
    if (c == 0) return 0;
    SetNumStats(c, 1);
    const std::uint32_t s = OneState(c);
    SetSymbol(s, up_symbol);
    SetFreq(s, up_freq);
    SetSuccessor(s, up_successor);
    SetSuffix(c, pc);
    SetSuccessor(chain[--n], c);
    pc = c;
  } while (n != 0);
  return pc;
}

void Model::UpdateModel() {
  const std::uint32_t fs = found_state_;
  const std::uint8_t fs_symbol = Symbol(fs);
  const std::uint32_t fs_freq = Freq(fs);
  std::uint32_t fs_successor = Successor(fs);
  std::uint32_t p = 0;
  // The shorter context learns the symbol too.
  std::uint32_t pc = Suffix(min_context_);
  // The suffix learns only while the count is below 31.
  if (fs_freq < kMaxFreq / 4 && pc != 0) {
    if (NumStats(pc) != 1) {
      p = Stats(pc);
      if (Symbol(p) != fs_symbol) {
        p = FindState(pc, fs_symbol);
        if (p == 0) {
          heap_.Fail();
          return;
        }
        if (Freq(p) >= Freq(p - kStateSize)) {
          SwapStates(p, p - kStateSize);
          p -= kStateSize;
        }
      }
      // Adds 2 while the count stays below 115.
      if (Freq(p) < kMaxFreq - 9) {
        SetFreq(p, Freq(p) + 2);
        SetSummFreq(pc, SummFreq(pc) + 2);
      }
    } else {
      p = OneState(pc);
      SetFreq(p, Freq(p) + (Freq(p) < 32));
    }
  }
  // Found at the longest order: the successors come from CreateSuccessors with skip set.
  if (order_fall_ == 0) {
    min_context_ = max_context_ = CreateSuccessors(true, p);
    SetSuccessor(found_state_, min_context_);
    if (min_context_ == 0) {
      StartOver();
    }
    return;
  }
  // Failure means the text has met the units.
  if (!heap_.PushText(fs_symbol)) {
    StartOver();
    return;
  }
  std::uint32_t successor = heap_.Text();
  if (fs_successor != 0) {
    // Successors into the text become real contexts before use.
    if (fs_successor <= heap_.Text()) {
      fs_successor = CreateSuccessors(false, p);
      if (fs_successor == 0) {
        StartOver();
        return;
      }
    }
    if (--order_fall_ == 0) {
      successor = fs_successor;
      if (max_context_ != min_context_) heap_.DropText();
    }
  } else {
    // The symbol had no successor: it points at the text just written.
    SetSuccessor(found_state_, successor);
    fs_successor = min_context_;
  }
  // Every context escaped from gets the symbol, its count inherited from the one that coded it.
  const std::uint32_t ns = NumStats(min_context_);
  // min_context_'s counts above 1, without the found symbol's.
  const std::uint32_t s0 = SummFreq(min_context_) - ns - (fs_freq - 1);
  int depth = 0;
  for (pc = max_context_; pc != min_context_; pc = Suffix(pc)) {
    if (++depth > kMaxOrder + 1 || !IsContext(pc)) {
      heap_.Fail();
      return;
    }
    std::uint32_t ns1 = NumStats(pc);
    if (ns1 != 1) {
      // An even count fills its units, two states each, so one more state needs a unit more: 4
      // states in 2 units grow to 3.
      if ((ns1 & 1) == 0) {
        const std::uint32_t stats = heap_.ExpandUnits(Stats(pc), ns1 >> 1);
        if (stats == 0) {
          StartOver();
          return;
        }
        SetStats(pc, stats);
      }
      const std::uint32_t summ = SummFreq(pc);
      SetSummFreq(pc, summ + (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (summ <= 8 * ns1)));
    } else {
      // A binary context becomes a list: its state moves into a unit with its count doubled, or
      // 120 when the count is 30 or more.
      const std::uint32_t stats = heap_.AllocUnits(1);
      if (stats == 0) {
        StartOver();
        return;
      }
      std::uint8_t only[kStateSize];
      heap_.Read(OneState(pc), only, kStateSize);
      heap_.Write(stats, only, kStateSize);
      SetStats(pc, stats);
      std::uint32_t f = Freq(stats);
      f = f < kMaxFreq / 4 - 1 ? f + f : kMaxFreq - 4;
      SetFreq(stats, f);
      SetSummFreq(pc, f + std::uint32_t(init_esc_) + (ns > 3));
    }
    // fs_freq 1, total 10 and sf 20 give cf 32 below 120, so the new count is 1 + 1 + 0 = 2 and
    // the total gains 3.
    std::uint32_t cf = 2 * fs_freq * (SummFreq(pc) + 6);
    const std::uint32_t sf = s0 + SummFreq(pc);
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      SetSummFreq(pc, SummFreq(pc) + 3);
    } else {
      cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      SetSummFreq(pc, SummFreq(pc) + cf);
    }
    // The new state goes at the end of the list.
    const std::uint32_t s = Stats(pc) + ns1 * kStateSize;
    SetSuccessor(s, successor);
    SetSymbol(s, fs_symbol);
    SetFreq(s, cf);
    SetNumStats(pc, ++ns1);
  }
  max_context_ = min_context_ = fs_successor;
}

int Model::DecodeChar(RangeDecoder& rc) {
  if (!started_ || !IsContext(min_context_)) return -1;
  if (NumStats(min_context_) != 1) {
    const std::uint32_t stats = Stats(min_context_);
    // A list must lie above the text and inside the heap.
    if (stats <= heap_.Text() || !heap_.Holds(stats, kStateSize)) return -1;
    if (!DecodeFirst(min_context_, rc)) return -1;
  } else if (!DecodeBinary(min_context_, rc)) {
    return -1;
  }
  while (found_state_ == 0) {
    int depth = 0;
    do {
      ++order_fall_;
      min_context_ = Suffix(min_context_);
      // Each step counts one more order of fall; the depth bound stops a loop among damaged
      // suffixes.
      if (++depth > kMaxOrder + 1 || !IsContext(min_context_)) return -1;
    } while (int(NumStats(min_context_)) == num_masked_);
    const std::uint32_t stats = Stats(min_context_);
    if (stats <= heap_.Text() || !heap_.Holds(stats, kStateSize)) return -1;
    if (!DecodeMasked(min_context_, rc)) return -1;
  }
  const int symbol = Symbol(found_state_);
  // Found at full order with a real successor: the model just moves there without updating.
  if (order_fall_ == 0 && Successor(found_state_) > heap_.Text()) {
    min_context_ = max_context_ = Successor(found_state_);
  } else {
    UpdateModel();
    if (esc_count_ == 0) ClearMask();
  }
  // A fault leaves the model stopped; every later call answers -1 until Start.
  if (heap_.Faulted()) {
    started_ = false;
    return -1;
  }
  return symbol;
}

}  // namespace zarnkit::rar::ppmd
