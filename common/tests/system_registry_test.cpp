// The system's registry through the reader interface: the contract that the
// in-memory registry keeps too, and the reads that only the system has
// (the 32-bit view).
#include "common/win32/registry/system_registry.h"

#include <gtest/gtest.h>

#include "common/tests/registry_reader_contract.h"
#include "common/tests/test_registry.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora {
namespace {

// Adapts a ScratchKey to the contract's writer, so the shared contract writes into the real
// registry. Each sub path is appended to the scratch path.
class ScratchWriter final : public test::ContractWriter {
 public:
  explicit ScratchWriter(const test::ScratchKey& key) : key_(key) {}
  // A failing ASSERT here returns only from this method, and the test goes on.
  void Key(const std::wstring& sub) override { ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, key_.path() + sub)); }
  void String(const std::wstring& sub, const std::wstring& name, const std::wstring& text, uint32_t type) override {
    key_.SetString(sub, name, text, type);
  }
  void Dword(const std::wstring& sub, const std::wstring& name, uint32_t value) override {
    key_.SetDword(sub, name, value);
  }
  void Binary(const std::wstring& sub, const std::wstring& name, std::string_view bytes) override {
    key_.Set(sub, name, REG_BINARY, bytes.data(), bytes.size());
  }

 private:
  // Holds only a reference, so the ScratchKey must outlive the writer, as it does in the test
  // below.
  const test::ScratchKey& key_;
};

TEST(SystemRegistry, ReadsAsTheRegistryHelpersAndKeepsTheReaderContract) {
  test::ScratchKey key(L"SystemReader");
  ScratchWriter writer(key);
  // The contract fills the scratch key and checks it. The loop then compares each reader answer
  // with the helper's direct read of the same value.
  test::ExpectReaderContract(writer, SystemRegistry(), key.path());
  // Each path read is the helper's own read.
  const RegistryReader& reader = SystemRegistry();
  for (const wchar_t* name : {L"Path", L"Expand", L"", L"Number", L"Slow", L"Missing"}) {
    SCOPED_TRACE(testing::Message() << "value '" << name << "'");
    EXPECT_EQ(reader.ReadStr(RegRoot::CurrentUser, key.path(), name), RegReadStr(HKEY_CURRENT_USER, key.path(), name));
    EXPECT_EQ(reader.ReadInt(RegRoot::CurrentUser, key.path(), name), RegReadInt(HKEY_CURRENT_USER, key.path(), name));
    EXPECT_EQ(reader.ReadBinaryText(RegRoot::CurrentUser, key.path(), name),
              RegReadBinaryText(HKEY_CURRENT_USER, key.path(), name));
  }
  std::vector<std::wstring> names;
  RegGetKeyNames(HKEY_CURRENT_USER, key.path(), names);
  // The reader must give the sub-key names in the same order as RegGetKeyNames, not just the same
  // set.
  EXPECT_EQ(reader.KeyNames(RegRoot::CurrentUser, key.path()), names);
}

TEST(SystemRegistry, FindsAKeyOfTheThirtyTwoBitViewOnlyThere) {
  // The machine's software key is one the 32-bit view keeps apart.
  const std::wstring path = L"\\SOFTWARE\\TuvoraTestReaderWow";
  HKEY made = nullptr;
  // KEY_WOW64_32KEY creates the key in the 32-bit view only.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, RegApiPath(path).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &made, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(made);
  // Both answers are taken before the key is deleted, so the key goes away even when an
  // expectation below fails.
  const bool native = SystemRegistry().KeyExists(RegRoot::LocalMachine, path);
  const bool wow = SystemRegistry().KeyExists(RegRoot::LocalMachine, path, RegView::Wow32);
  // The delete must name the same 32-bit view, or it would look for the key in the native view.
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, RegApiPath(path).c_str(), KEY_WOW64_32KEY, 0);
  EXPECT_FALSE(native);
  EXPECT_TRUE(wow);
}

}  // namespace
}  // namespace tuvora
