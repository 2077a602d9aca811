// The checks without Windows: a machine made of an in-memory registry and a
// set of files and folders, and a CheckContext that keeps what the checks
// report (detail lines, fix lines as the session's script holds them, the
// journal records asked for). Platform-free.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/testing/memory_files.h"
#include "common/testing/memory_registry.h"
#include "pages/registry/checks/check_context.h"
#include "pages/registry/checks/checks.h"

namespace tuvora::registry::test {

// The files and folders of the machine, on its one fixed disk C: (paths are
// compared in upper case). The Windows folder is C:\WINDOWS\ and holds
// System32\ole32.dll and notepad.exe; the file index lists the files named
// by Indexed, all in C:\IDX\.
class MemoryMachine {
 public:
  MemoryMachine();

  tuvora::test::MemoryRegistry registry;
  std::wstring windowsDir = L"C:\\WINDOWS\\";

  void File(const std::wstring& path) { files_.File(path); }
  void Folder(const std::wstring& path) { files_.Folder(path); }
  void Indexed(const std::wstring& name);

  PathProbe Probe();
  FileIndex& index() { return index_; }

 private:
  tuvora::test::MemoryFiles files_;
  FileIndex index_;
  uint32_t indexFolder_ = 0;
};

class RecordingContext final : public CheckContext {
 public:
  explicit RecordingContext(MemoryMachine& machine, CheckVariant variant = CheckVariant::Page);

  // Every finding in order, and what the session would keep of them.
  std::vector<Finding> findings;
  std::vector<std::wstring> Details() const;
  std::vector<std::wstring> Details(int group) const;
  // "REGEDIT4", an empty line, then each finding's fix lines.
  const std::vector<std::wstring>& ScriptLines() const { return script_.lines(); }
  // Two header lines, then one block per journal record: "[root\key]" and,
  // for a value, its name.
  std::vector<std::wstring> JournalLines() const;
  int count(int group) const;

  // The run's busy flag, and a test's hooks into the pumps and the item text.
  bool busy = true;
  int keepGoingCalls = 0;
  std::function<void(int call)> onKeepGoing;
  std::vector<std::wstring> items;
  std::function<void(const std::wstring&)> onItem;
  std::vector<std::pair<int, int>> bars;

  // CheckContext.
  CheckVariant variant() const override { return variant_; }
  bool KeepGoing() override;
  void Report(Finding finding) override;
  bool Writable(RegRoot root, const std::wstring& keyPath) override;
  OpenKey OpenWritable(RegRoot root, const std::wstring& keyPath) override;
  ScanLookups& lookups() override { return lookups_; }
  const FileIndex& files() const override { return machine_.index(); }
  const std::wstring& windowsDir() const override { return machine_.windowsDir; }
  std::wstring Text(const wchar_t*, const wchar_t*, const wchar_t* english) override { return english; }
  void SetBar(int group, int width) override { bars.emplace_back(group, width); }
  void ShowItem(const std::wstring& text) override;

 private:
  MemoryMachine& machine_;
  CheckVariant variant_;
  ScanLookups lookups_;
  RegScript script_;
};

// One row of a check's table: what the machine holds for one item (named by
// tag) and what the check must make of it.
struct MemoryRow {
  std::wstring tag;
  std::function<void(MemoryMachine&)> setUp;
  std::vector<std::wstring> details;
  std::vector<std::wstring> lines;
};

// Sets up every row on one machine, runs the check once and compares each
// row's findings.
void RunRows(const std::vector<MemoryRow>& rows, const std::function<void(CheckContext&)>& check,
             CheckVariant variant = CheckVariant::Page);

}  // namespace tuvora::registry::test
