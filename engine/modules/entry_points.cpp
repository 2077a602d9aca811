/*
 * Defines the entry-point tables of the kernel, signature check, process list and every archive
 * reader, together with process-wide flags for signature-check availability and per-reader state
 * indexed by ArchiveReader. Each reader's state reads as module_state::kMissing until
 * SetReaderState records another value.
 */
#include "engine/modules/entry_points.h"

#include <array>

#include "engine/api/seh_guard.h"
#include "engine/api/zarnkit_records.h"

namespace zarnkit::entry {

Kernel kernel;
SignatureCheck signature_check;
ProcessList process_list;
ZipReader zip_reader;
RarReader rar_reader;
ArjReader arj_reader;
CabReader cab_reader;
MailBaseReader<mailbase::BatHeader> the_bat_reader;
MailBaseReader<mailbase::OeHeader> oe_reader;
MailBaseReader<mailbase::OeHeader> oe4_reader;

namespace {

bool g_check_available = false;
// The lambda runs once at static initialization, filling every slot with kMissing before any
// reader reports its state.
std::array<std::int32_t, kArchiveReaderCount> g_reader_state = [] {
  std::array<std::int32_t, kArchiveReaderCount> states{};
  states.fill(module_state::kMissing);
  return states;
}();

std::size_t Index(ArchiveReader reader) { return static_cast<std::size_t>(reader); }

}  // namespace

bool CheckAvailable() { return g_check_available; }
void SetCheckAvailable(bool available) { g_check_available = available; }

std::int32_t ReaderState(ArchiveReader reader) { return g_reader_state[Index(reader)]; }
void SetReaderState(ArchiveReader reader, std::int32_t state) { g_reader_state[Index(reader)] = state; }

bool CheckSignature(const std::string& ansi_path) {
  // The check accepts nothing unless availability has been set and its function pointer is loaded.
  if (!g_check_available || signature_check.load_sign == nullptr) return false;
  try {
    // Only the low byte of the plug-in's result decides acceptance; any nonzero low byte means the
    // signature passed.
    return (CallPlugIn(signature_check.load_sign, ansi_path.c_str()) & 0xFF) != 0;
  } catch (...) {
    return false;  // a check that fails accepts nothing
  }
}

}  // namespace zarnkit::entry
