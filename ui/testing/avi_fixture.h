// A small uncompressed video file written at test time, for the player tests.
#pragma once

#include <cstdint>
#include <string>

namespace tuvora::ui::testing {

// RIFF "AVI ": "hdrl" (main header "avih", one video stream "strl" with "strh" and a
// 24-bit "strf" bitmap header), "movi" with one "00db" chunk per frame, "idx1" index.
inline std::string MakeAvi(int width, int height, int frames) {
  std::string out;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 255);
  };
  auto u16 = [&](std::uint16_t v) {
    out += static_cast<char>(v & 255);
    out += static_cast<char>(v >> 8);
  };
  auto patch = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 255);
  };
  const std::uint32_t row = static_cast<std::uint32_t>((width * 3 + 3) & ~3);
  const std::uint32_t frame_size = row * static_cast<std::uint32_t>(height);
  out += "RIFF";
  u32(0);
  out += "AVI LIST";
  const std::size_t hdrl_size = out.size();
  u32(0);
  out += "hdrlavih";
  u32(56);
  u32(100000);  // 10 frames a second
  u32(frame_size * 10);
  u32(0);
  u32(0x10);  // has an index
  u32(static_cast<std::uint32_t>(frames));
  u32(0);
  u32(1);
  u32(frame_size);
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));
  for (int i = 0; i < 4; ++i) u32(0);
  out += "LIST";
  const std::size_t strl_size = out.size();
  u32(0);
  out += "strlstrh";
  u32(56);
  out += "vidsDIB ";
  u32(0);
  u16(0);
  u16(0);
  u32(0);
  u32(1);   // scale
  u32(10);  // rate
  u32(0);
  u32(static_cast<std::uint32_t>(frames));
  u32(frame_size);
  u32(0xFFFFFFFFu);
  u32(0);
  u16(0);
  u16(0);
  u16(static_cast<std::uint16_t>(width));
  u16(static_cast<std::uint16_t>(height));
  out += "strf";
  u32(40);
  u32(40);
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));
  u16(1);
  u16(24);
  u32(0);
  u32(frame_size);
  for (int i = 0; i < 4; ++i) u32(0);
  patch(strl_size, static_cast<std::uint32_t>(out.size() - strl_size - 4));
  patch(hdrl_size, static_cast<std::uint32_t>(out.size() - hdrl_size - 4));
  out += "LIST";
  const std::size_t movi_size = out.size();
  u32(0);
  out += "movi";
  for (int f = 0; f < frames; ++f) {
    out += "00db";
    u32(frame_size);
    out += std::string(frame_size, static_cast<char>(f * 7));
  }
  patch(movi_size, static_cast<std::uint32_t>(out.size() - movi_size - 4));
  out += "idx1";
  u32(static_cast<std::uint32_t>(16 * frames));
  for (int f = 0; f < frames; ++f) {
    out += "00db";
    u32(0x10);
    u32(static_cast<std::uint32_t>(4 + f * (8 + frame_size)));
    u32(frame_size);
  }
  patch(4, static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

}  // namespace tuvora::ui::testing
