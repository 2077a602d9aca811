// mkbase: builds a signature base file (".AVB") from readable record tables
// and from sample files, whose records the kernel plug-in's page map makes:
//
//   mkbase --out FILE [--version 4.00|4.40] [--title TEXT] [--date mm/dd/yyyy]
//          [--kernel kernel40.dll] [--table FILE]... [--sample KIND:NAME:FILE[:METHOD]]...
// (table format: tools/mkbase/record_table.h)
//
// A sample's record matches the first bytes of its page 1 (up to a whole page)
// of the type code the kernel gives it; check 2 is left out. The base is
// written unsigned; the build signs it afterwards.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/win32/owned_handle.h"
#include "engine/api/crc32.h"
#include "engine/api/plugin_abi.h"
#include "engine/api/win_text.h"
#include "tools/mkbase/base_writer.h"
#include "tools/mkbase/record_table.h"

namespace {

using namespace zarnkit;

// dateGiven tells Run whether to use date or the local time when it runs.
struct Options {
  std::wstring out;
  std::string version = "4.40";
  std::string title = "Zarn signature base";
  std::wstring kernel = L"kernel40.dll";
  BaseBuildTime date;
  bool dateGiven = false;
  std::vector<std::wstring> tables;
  std::vector<std::wstring> samples;
};

// Returns 1 so each caller can pass it straight back from wmain as the exit code.
int Fail(const std::string& message) {
  std::fprintf(stderr, "mkbase: %s\n", message.c_str());
  return 1;
}

bool ReadText(const std::wstring& path, std::string& text) {
  // Read in binary, so CR bytes reach the parser, where Trim drops them.
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// KIND:NAME:FILE[:METHOD]; FILE may hold a drive colon, so METHOD is taken only when numeric.
bool SampleRecord(const std::wstring& sample, HMODULE kernel, SignatureRecord& record, std::string& error) {
  const std::string text = WideToAnsi(sample);
  const size_t first = text.find(':');
  const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  // Both colons are required. The comma expression stores the message and returns false.
  if (second == std::string::npos) return error = "a sample is KIND:NAME:FILE[:METHOD]", false;
  std::string file = text.substr(second + 1);
  uint8_t method = 0;
  // For 0:NAME:C:\s\eicar.com:3 the text after the second colon is C:\s\eicar.com:3. Its last
  // colon is followed only by digits, so method is 3 and the file is C:\s\eicar.com. Given
  // C:\s\eicar.com alone, the last colon is followed by non-digits, so the drive colon stays.
  if (const size_t last = file.rfind(':'); last != std::string::npos && last + 1 < file.size() &&
                                           file.find_first_not_of("0123456789", last + 1) == std::string::npos) {
    method = static_cast<uint8_t>(std::stoi(file.substr(last + 1)));
    file.resize(last);
  }
  // Both entry points are looked up again for each sample. A kernel that lacks either one fails
  // the whole run.
  auto getType = reinterpret_cast<KernelGetFileType4Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "_GetFileType4")));
  auto getPages = reinterpret_cast<KernelPagesToAPI4Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "_PagesToAPI4")));
  if (!getType || !getPages) return error = "the kernel lacks _GetFileType4 or _PagesToAPI4", false;
  uint8_t typeCode = 0, reserved = 0;
  uint32_t sizeLow = 0;
  uint16_t status = 0;
  getType(file.c_str(), 0, &typeCode, &sizeLow, &reserved, &status);
  // A nonzero status yields no record, and the run stops with that status in the message.
  if (status != 0) return error = "the kernel cannot type " + file + " (status " + std::to_string(status) + ")", false;
  std::vector<uint8_t> pages(kPageAreaSize);
  // The page area is read right after typing, and the start of the buffer is taken as page 1 of
  // this file.
  getPages(pages.data());
  SignatureFields f;
  f.kind = static_cast<uint8_t>(std::stoi(text.substr(0, first)));
  f.type_code = typeCode;
  f.name = text.substr(first + 1, second - first - 1);
  f.page1 = 1;
  // The length is the file size capped at one page, so the CRC covers a whole page only for a file
  // at least that large.
  f.length1 = static_cast<uint16_t>(sizeLow < kPageSize ? sizeLow : kPageSize);
  f.crc1 = PageCrc(tuvora::ByteView(pages.data(), f.length1));
  // The first two page bytes are read little-endian: 0x58, 0x35 give 0x3558.
  f.word1 = static_cast<uint16_t>(pages[0] | pages[1] << 8);
  f.method = method;
  record = MakeSignatureRecord(f);
  std::printf("%s: type %u, %u bytes, crc 0x%08X -> %s\n", file.c_str(), typeCode, f.length1, f.crc1, f.name.c_str());
  return true;
}

// Records enter the base in argument order, all tables before all samples. The first unreadable
// table, bad line or failed sample stops the run before any file is written.
int Run(const Options& o) {
  std::vector<SignatureRecord> records;
  for (const auto& path : o.tables) {
    std::string text;
    if (!ReadText(path, text)) return Fail("cannot read " + WideToAnsi(path));
    const RecordTable table = ParseRecordTable(text);
    if (!table.error.empty()) return Fail(WideToAnsi(path) + ": " + table.error);
    for (const auto& f : table.records) records.push_back(MakeSignatureRecord(f));
  }
  if (!o.samples.empty()) {
    // The kernel library is loaded only when there are samples. The Module handle owns it until
    // they are done.
    const tuvora::win32::Module kernel(LoadLibraryW(o.kernel.c_str()));
    if (!kernel) return Fail("cannot load the kernel " + WideToAnsi(o.kernel));
    for (const auto& sample : o.samples) {
      SignatureRecord record;
      std::string error;
      if (!SampleRecord(sample, kernel.get(), record, error)) return Fail(error);
      records.push_back(record);
    }
  }
  BaseBuildTime when = o.date;
  // Without --date the local time is used. With it, the time of day is zero.
  if (!o.dateGiven) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    when = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  }
  const std::vector<uint8_t> body = JoinRecords(records);
  const std::vector<uint8_t> file = MakeBaseFile(o.title, when, o.version, tuvora::ByteView(body.data(), body.size()));
  std::ofstream out(o.out.c_str(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Checked after the write. A stream that failed to open also ends in the failed state here.
  if (!out) return Fail("cannot write " + WideToAnsi(o.out));
  std::printf("%s: %zu records, version %s, %zu bytes\n", WideToAnsi(o.out).c_str(), records.size(),
              o.version.c_str(), file.size());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    // Every option takes a value, so an option with nothing after it is an error.
    if (i + 1 >= argc) return Fail("missing value after " + WideToAnsi(arg));
    const std::wstring value = argv[++i];
    if (arg == L"--out") {
      o.out = value;
    } else if (arg == L"--version") {
      o.version = WideToAnsi(value);
      if (o.version != "4.00" && o.version != "4.40") return Fail("versions 4.00 and 4.40 are built");
    } else if (arg == L"--title") {
      o.title = WideToAnsi(value);
    } else if (arg == L"--kernel") {
      o.kernel = value;
    } else if (arg == L"--table") {
      o.tables.push_back(value);
    } else if (arg == L"--sample") {
      o.samples.push_back(value);
    } else if (arg == L"--date") {
      int m = 0, d = 0, y = 0;
      // Month first, year last, and all three numbers must be read. They are stored year first
      // with the time set to zero.
      if (swscanf(value.c_str(), L"%d/%d/%d", &m, &d, &y) != 3) return Fail("--date wants mm/dd/yyyy");
      o.date = {y, m, d, 0, 0, 0};
      o.dateGiven = true;
    } else {
      return Fail("unknown option " + WideToAnsi(arg));
    }
  }
  // --out is checked only after all options are read, so an unknown option is reported first.
  if (o.out.empty()) return Fail("usage: mkbase --out FILE [--version 4.00|4.40] [--table FILE] [--sample K:NAME:FILE]");
  return Run(o);
}
