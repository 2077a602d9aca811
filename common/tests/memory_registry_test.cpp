// The in-memory registry keeps the readers' contract the system's registry
// keeps (the same cases run under Wine against the system), and models the
// access rights and the 32-bit view that the tests over it rely on.
#include "common/testing/memory_registry.h"

#include <gtest/gtest.h>

#include "common/tests/registry_reader_contract.h"

namespace tuvora::test {
namespace {

class MemoryWriter final : public ContractWriter {
 public:
  MemoryWriter(MemoryRegistry& registry, std::wstring base) : registry_(registry), base_(std::move(base)) {}
  void Key(const std::wstring& sub) override { registry_.AddKey(RegRoot::CurrentUser, base_ + sub); }
  void String(const std::wstring& sub, const std::wstring& name, const std::wstring& text, uint32_t type) override {
    registry_.SetString(RegRoot::CurrentUser, base_ + sub, name, text, type);
  }
  void Dword(const std::wstring& sub, const std::wstring& name, uint32_t value) override {
    registry_.SetDword(RegRoot::CurrentUser, base_ + sub, name, value);
  }
  void Binary(const std::wstring& sub, const std::wstring& name, std::string_view bytes) override {
    registry_.SetBinary(RegRoot::CurrentUser, base_ + sub, name, bytes);
  }

 private:
  MemoryRegistry& registry_;
  std::wstring base_;
};

TEST(MemoryRegistry, KeepsTheReaderContractOfTheSystemsRegistry) {
  MemoryRegistry registry;
  const std::wstring base = L"\\Software\\TuvoraTest\\CommonSystemReader";
  MemoryWriter writer(registry, base);
  ExpectReaderContract(writer, registry, base);
}

TEST(MemoryRegistry, AReadOnlyKeyFailsOnlyTheFullOpenAndAClosedKeyEveryOpen) {
  MemoryRegistry registry;
  registry.SetString(RegRoot::LocalMachine, L"\\Software\\Locked\\Inner", L"v", L"x");
  registry.SetAccess(RegRoot::LocalMachine, L"\\Software\\Locked", KeyAccess::ReadOnly);
  registry.SetAccess(RegRoot::LocalMachine, L"\\Software\\Closed", KeyAccess::Closed);
  EXPECT_TRUE(registry.KeyExists(RegRoot::LocalMachine, L"\\Software\\Locked"));
  EXPECT_FALSE(registry.KeyWritable(RegRoot::LocalMachine, L"\\Software\\Locked"));
  // The name lists open with full access, so a read-only key lists nothing.
  EXPECT_TRUE(registry.KeyNames(RegRoot::LocalMachine, L"\\Software\\Locked").empty());
  // Its sub-keys keep their own rights.
  EXPECT_TRUE(registry.KeyWritable(RegRoot::LocalMachine, L"\\Software\\Locked\\Inner"));
  EXPECT_EQ(registry.ReadStr(RegRoot::LocalMachine, L"\\Software\\Locked\\Inner", L"v"), L"X");
  EXPECT_FALSE(registry.KeyExists(RegRoot::LocalMachine, L"\\Software\\Closed"));
  EXPECT_EQ(registry.KeyNames(RegRoot::LocalMachine, L"\\Software"),
            (std::vector<std::wstring>{L"Closed", L"Locked"}));
}

TEST(MemoryRegistry, TheThirtyTwoBitViewHoldsOnlyWhatWasPutThere) {
  MemoryRegistry registry;
  registry.AddKey(RegRoot::ClassesRoot, L"\\CLSID\\{Wow}", RegView::Wow32);
  registry.AddKey(RegRoot::ClassesRoot, L"\\CLSID\\{Native}");
  EXPECT_FALSE(registry.KeyExists(RegRoot::ClassesRoot, L"\\CLSID\\{Wow}"));
  EXPECT_TRUE(registry.KeyExists(RegRoot::ClassesRoot, L"\\CLSID\\{Wow}", RegView::Wow32));
  EXPECT_FALSE(registry.KeyExists(RegRoot::ClassesRoot, L"\\CLSID\\{Native}", RegView::Wow32));
}

TEST(MemoryRegistry, ValuesAreListedInTheOrderTheyWereMadeAndReplacedInPlace) {
  MemoryRegistry registry;
  for (const wchar_t* name : {L"Zeta", L"alpha", L"Mid"}) registry.SetString(RegRoot::CurrentUser, L"\\K", name, name);
  registry.SetDword(RegRoot::CurrentUser, L"\\K", L"ALPHA", 7);
  EXPECT_EQ(registry.ValueNames(RegRoot::CurrentUser, L"\\K"), (std::vector<std::wstring>{L"Zeta", L"alpha", L"Mid"}));
  EXPECT_EQ(registry.ReadInt(RegRoot::CurrentUser, L"\\K", L"alpha"), 7);
  // A path with an empty name inside names no key.
  EXPECT_FALSE(registry.KeyExists(RegRoot::CurrentUser, L"\\\\K"));
}

}  // namespace
}  // namespace tuvora::test
