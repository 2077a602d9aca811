// Inputs that exercise the packers: nothing, a byte, long runs, text, noise,
// records that repeat with small changes (long enough to rebuild the
// adaptive tree several times), and runs far apart (long offsets).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarnkit::testing {

struct CodecInput {
  std::string what;
  std::vector<uint8_t> bytes;
};

inline std::vector<CodecInput> CodecInputs() {
  std::vector<CodecInput> inputs;
  inputs.push_back({"empty", {}});
  inputs.push_back({"one byte", {0x41}});
  inputs.push_back({"spaces", std::vector<uint8_t>(9000, ' ')});
  inputs.push_back({"zeros", std::vector<uint8_t>(70000, 0)});
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the signature list\r\n";
  inputs.push_back({"text", std::vector<uint8_t>(text.begin(), text.end())});
  std::vector<uint8_t> noise(120000);
  uint32_t seed = 99;
  for (auto& b : noise) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  inputs.push_back({"noise", noise});
  std::vector<uint8_t> records;
  for (int i = 0; i < 3000; ++i) {
    for (int k = 0; k < 103; ++k) records.push_back(static_cast<uint8_t>(k < 32 ? "Trojan.Generic."[k % 15] : (i * k) % 7));
    records[records.size() - 60] = static_cast<uint8_t>(i);
  }
  inputs.push_back({"records", records});
  std::vector<uint8_t> far(noise.begin(), noise.begin() + 40000);
  far.insert(far.end(), noise.begin(), noise.begin() + 40000);
  far.insert(far.end(), noise.begin() + 100, noise.begin() + 2000);
  inputs.push_back({"repeats far apart", far});
  return inputs;
}

}  // namespace zarnkit::testing
