#include "engine/modules/entry_points.h"

#include <cstring>

#include "engine/api/seh_guard.h"
#include "engine/api/zarnkit_records.h"

namespace zarnkit::entry {

Kernel kernel;
SignatureCheck signature_check;
ProcessList process_list;

namespace {

bool g_check_available = false;
std::array<std::int32_t, kReaderCount> g_reader_state = [] {
  std::array<std::int32_t, kReaderCount> states{};
  states.fill(module_state::kMissing);
  return states;
}();

struct NamedProc {
  const char* name = nullptr;
  RawProc proc = nullptr;
};
std::array<std::array<NamedProc, kMaxReaderEntryPoints>, kReaderCount> g_reader_entries{};

std::size_t Index(Reader reader) { return static_cast<std::size_t>(reader); }

}  // namespace

bool CheckAvailable() { return g_check_available; }
void SetCheckAvailable(bool available) { g_check_available = available; }

std::int32_t ReaderState(Reader reader) { return g_reader_state[Index(reader)]; }
void SetReaderState(Reader reader, std::int32_t state) { g_reader_state[Index(reader)] = state; }

RawProc ReaderEntry(Reader reader, const char* name) {
  if (name == nullptr) return nullptr;
  for (const NamedProc& entry : g_reader_entries[Index(reader)]) {
    if (entry.name != nullptr && std::strcmp(entry.name, name) == 0) return entry.proc;
  }
  return nullptr;
}

void SetReaderEntry(Reader reader, std::size_t slot, const char* name, RawProc proc) {
  if (slot < kMaxReaderEntryPoints) g_reader_entries[Index(reader)][slot] = {name, proc};
}

void ClearReaderEntries(Reader reader) { g_reader_entries[Index(reader)] = {}; }

bool CheckSignature(const std::string& ansi_path) {
  if (!g_check_available || signature_check.load_sign == nullptr) return false;
  try {
    return (CallPlugIn(signature_check.load_sign, ansi_path.c_str()) & 0xFF) != 0;
  } catch (...) {
    return false;  // a check that fails accepts nothing
  }
}

}  // namespace zarnkit::entry
