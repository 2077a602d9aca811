/*
 * Builds an in-memory machine and a CheckContext that records, instead of applies, what checks
 * report. Each Report appends a finding and its fix lines to a REGEDIT4 script. JournalLines
 * rebuilds a journal view from the findings' records. RunRows runs every row's setUp on one
 * machine before building the context, because the context builds its lookups from the machine's
 * registry and file probe. It then runs the check once and compares each row's tag against the
 * shared output.
 */
#include "pages/registry/checks/tests/memory_checks.h"

#include <gtest/gtest.h>

#include "pages/registry/checks/tests/check_rows.h"

namespace tuvora::registry::test {

MemoryMachine::MemoryMachine() {
  File(windowsDir + L"System32\\ole32.dll");
  File(windowsDir + L"notepad.exe");
  Folder(windowsDir);
}

void MemoryMachine::Indexed(const std::wstring& name) {
  if (index_.empty()) indexFolder_ = index_.AddFolder(L"C:\\IDX\\");
  index_.AddFile(name, indexFolder_);
}

PathProbe MemoryMachine::Probe() {
  FolderSet folders;
  folders.windows = windowsDir;
  // The folders are spelled in upper case because the in-memory file set compares paths in upper
  // case.
  folders.system = windowsDir + L"SYSTEM32\\";
  folders.programFiles = L"C:\\PROGRAM FILES\\";
  folders.commonFiles = L"C:\\PROGRAM FILES\\COMMON FILES\\";
  return files_.Probe(folders);
}

RecordingContext::RecordingContext(MemoryMachine& machine, CheckVariant variant)
    : machine_(machine), variant_(variant), lookups_(machine.registry, machine.Probe()), script_(kRegedit4Header) {}

std::vector<std::wstring> RecordingContext::Details() const {
  std::vector<std::wstring> lines;
  for (const Finding& finding : findings) lines.push_back(finding.detail);
  return lines;
}

std::vector<std::wstring> RecordingContext::Details(int group) const {
  std::vector<std::wstring> lines;
  for (const Finding& finding : findings) {
    if (finding.group == group) lines.push_back(finding.detail);
  }
  return lines;
}

int RecordingContext::count(int group) const { return static_cast<int>(Details(group).size()); }

std::vector<std::wstring> RecordingContext::JournalLines() const {
  // The version header and a blank line come first, then one block per record; each block ends
  // with an empty line.
  std::vector<std::wstring> lines = {std::wstring(kVersion5Header), L""};
  for (const Finding& finding : findings) {
    for (const JournalRecord& record : finding.journal) {
      lines.push_back(L"[" + std::wstring(RegRootName(record.root)) + record.keyPath + L"]");
      // A key record gives only its bracketed key line; a value record adds its quoted name with
      // no data.
      if (record.valueName) lines.push_back(L"\"" + *record.valueName + L"\"");
      lines.emplace_back();
    }
  }
  return lines;
}

bool RecordingContext::KeepGoing() {
  ++keepGoingCalls;
  if (onKeepGoing) onKeepGoing(keepGoingCalls);
  // Each pump is counted and passed to the hook, so a test can stop a check on a chosen call by
  // clearing busy.
  return busy;
}

void RecordingContext::Report(Finding finding) {
  // A finding whose fix lines cannot be written fails the test but is still kept, so the detail
  // checks still see it.
  EXPECT_TRUE(AddFixLines(finding, script_)) << testing::PrintToString(finding.keyPath);
  findings.push_back(std::move(finding));
}

bool RecordingContext::Writable(RegRoot root, const std::wstring& keyPath) {
  return machine_.registry.KeyWritable(root, keyPath);
}

OpenKey RecordingContext::OpenWritable(RegRoot root, const std::wstring& keyPath) {
  return machine_.registry.Open(root, keyPath, RegAccess::Full);
}

void RecordingContext::ShowItem(const std::wstring& text) {
  items.push_back(text);
  if (onItem) onItem(text);
}

void RunRows(const std::vector<MemoryRow>& rows, const std::function<void(CheckContext&)>& check,
             CheckVariant variant) {
  MemoryMachine machine;
  // All rows share one machine and one check run, so one row's items can affect another's
  // findings.
  for (const MemoryRow& row : rows) row.setUp(machine);
  RecordingContext context(machine, variant);
  check(context);
  for (const MemoryRow& row : rows) {
    ExpectItem(row.tag, row.details, row.lines, context.Details(), context.ScriptLines(), context.JournalLines());
  }
}

}  // namespace tuvora::registry::test
