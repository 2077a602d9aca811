// Writes what bench/engine/run.sh needs from our encoders (native build):
//   zarn_bench_data table N FILE         a readable record table of N synthetic records
//   zarn_bench_data lzh N STREAM LHA     the body of N records as an LZHUF stream, and
//                                        the same stream as an LHA "-lh1-" archive
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/filetypes/signature_record.h"
#include "tools/mkbase/base_writer.h"
#include "tools/mkbase/lha_member.h"
#include "tools/mkbase/lzhuf_encoder.h"

namespace {

using namespace zarnkit;

// Synthetic records: random windows and CRCs over all six pages, mostly of Win32 executables,
// as a real base looks to the matcher (nearly every record fails at its check word).
std::vector<SignatureFields> Synthetic(int count) {
  std::vector<SignatureFields> records;
  uint32_t seed = 20260101;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  static const uint8_t kTypes[] = {2, 2, 2, 2, 36, 0, 1, 25, 9, 20};
  for (int i = 0; i < count; ++i) {
    SignatureFields f;
    f.kind = static_cast<uint8_t>(next() >> 30 & 1);
    f.type_code = kTypes[(next() >> 24) % 10];
    f.name = "Bench.Synthetic." + std::to_string(i);
    f.page1 = static_cast<uint8_t>(1 + (next() >> 16) % 6);
    f.offset1 = static_cast<uint16_t>((next() >> 16) % 10000);
    f.length1 = static_cast<uint16_t>(16 + (next() >> 16) % 200);
    f.crc1 = next();
    f.word1 = static_cast<uint16_t>(next() >> 8);
    f.page2 = static_cast<uint8_t>(1 + (next() >> 16) % 5);
    f.length2 = 32;
    f.crc2 = next();
    records.push_back(f);
  }
  return records;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return std::fprintf(stderr, "usage: zarn_bench_data table|lzh N FILE [LHA]\n"), 2;
  const std::string mode = argv[1];
  const auto records = Synthetic(std::atoi(argv[2]));
  if (mode == "table") {
    std::ofstream out(argv[3]);
    for (const auto& f : records)
      out << int(f.kind) << '|' << int(f.type_code) << '|' << f.name << '|' << int(f.page1) << '|' << f.offset1 << '|'
          << f.length1 << '|' << f.crc1 << '|' << f.word1 << '|' << int(f.page2) << '|' << f.offset2 << '|'
          << f.length2 << '|' << f.crc2 << "|0\n";
    return 0;
  }
  if (mode != "lzh" || argc != 5) return 2;
  std::vector<SignatureRecord> built;
  for (const auto& f : records) built.push_back(MakeSignatureRecord(f));
  const std::vector<uint8_t> body = JoinRecords(built);
  const std::vector<uint8_t> stream = EncodeLzhuf(tuvora::ByteView(body.data(), body.size()));
  Write(argv[3], stream);
  Write(argv[4], LhaLh1Archive(body, stream, "body.bin"));
  std::printf("%zu\n", body.size());
  return 0;
}
