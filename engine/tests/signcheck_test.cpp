// asc4.dll against files signed by the build (its plug-ins, a base list) and altered copies.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/tests/win_test_support.h"
#include "common/win32/owned_handle.h"
#include "common/win32/proc_address.h"
#include "engine/api/plugin_abi.h"

namespace zarnkit {
namespace {

using test::ModuleFolder;
using test::Narrow;
using test::ReadBytes;
using test::WriteBytes;

// Loads asc4.dll from the test's own folder and resolves its check and version exports. Altered
// copies go into a scratch folder, so the built files stay intact.
class SignatureCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    library_.reset(LoadLibraryW((ModuleFolder() + L"asc4.dll").c_str()));
    ASSERT_TRUE(library_.valid());
    check_ = tuvora::ProcAddress<AscLoadSign4Fn>(library_.get(), "_ASC4_LoadSign4");
    version_ = tuvora::ProcAddress<AscVersionFn>(library_.get(), "_ASC4_Version");
    ASSERT_NE(check_, nullptr);
    ASSERT_NE(version_, nullptr);
  }
  void TearDown() override { library_.reset(); }
  // Only the low byte of the check's result decides: any nonzero low byte counts as accepted.
  bool Accepts(const std::wstring& path) { return (check_(Narrow(path).c_str()) & 0xFF) != 0; }

  tuvora::win32::Module library_;
  AscLoadSign4Fn check_ = nullptr;
  AscVersionFn version_ = nullptr;
  test::ScratchFolder scratch_{L"signcheck"};
};

TEST_F(SignatureCheck, AcceptsThePlugInsTheBuildSigned) {
  EXPECT_EQ(version_(), 0x04000100u);
  // asc4.dll is among the files it checks, so it must accept its own signed image.
  for (const wchar_t* name : {L"asc4.dll", L"kernel40.dll", L"pl.dll"}) {
    SCOPED_TRACE(Narrow(name));
    EXPECT_TRUE(Accepts(ModuleFolder() + name));
  }
}

TEST_F(SignatureCheck, RefusesAlteredTruncatedUnsignedAndMissingFiles) {
  const auto signed_bytes = ReadBytes(ModuleFolder() + L"pl.dll");
  // pl.dll must exceed 4096 bytes so the byte at offset 1000 lies before the last 288 bytes, where
  // the byte 40 from the end lies.
  ASSERT_GT(signed_bytes.size(), 4096u);
  struct Case {
    const wchar_t* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto flipped = signed_bytes;
  flipped[1000] ^= 0x01;
  cases.push_back({L"payload-byte.dll", flipped});
  auto bad_signature = signed_bytes;
  bad_signature[bad_signature.size() - 40] ^= 0x80;
  cases.push_back({L"signature-byte.dll", bad_signature});
  // Removes the last 288 bytes, the same count plugin_layout_test cuts for an unsigned plug-in.
  cases.push_back({L"stripped.dll", std::vector<std::uint8_t>(signed_bytes.begin(), signed_bytes.end() - 288)});
  auto appended = signed_bytes;
  appended.push_back(0);
  // One extra zero byte moves the signed bytes off the end of the file, and that alone must be
  // enough to refuse it.
  cases.push_back({L"appended.dll", appended});
  cases.push_back({L"empty.dll", {}});
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    WriteBytes(scratch_.path() + c.name, c.bytes);
    EXPECT_FALSE(Accepts(scratch_.path() + c.name));
  }
  EXPECT_FALSE(Accepts(scratch_.path() + L"missing.dll"));
  // A null path is refused rather than accepted.
  EXPECT_EQ(check_(nullptr) & 0xFF, 0);
  // An exact copy is still accepted: the check reads bytes, not names or places.
  WriteBytes(scratch_.path() + L"copy.dll", signed_bytes);
  EXPECT_TRUE(Accepts(scratch_.path() + L"copy.dll"));
}

TEST_F(SignatureCheck, AcceptsABaseListAfterTheUpdateRewriteButNotAfterAnEdit) {
  const std::wstring list = ModuleFolder() + L"testdata\\signed-zarn.set";
  ASSERT_TRUE(Accepts(list));
  const auto bytes = ReadBytes(list);
  const std::string text(bytes.begin(), bytes.end());

  std::string rewritten;  // what the online update writes: "Base/" before every line, LF ends
  std::size_t start = 0;
  // Splits on CRLF, and start = end + 2 skips each pair. A last line without CRLF sets end to the
  // size, so start passes it and the loop ends. A file ending in CRLF ends the loop with start
  // equal to the size, adding no empty line.
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    rewritten += "Base/" + text.substr(start, end - start) + "\n";
    start = end + 2;
  }
  test::WriteText(scratch_.path() + L"rewritten.set", rewritten);
  EXPECT_TRUE(Accepts(scratch_.path() + L"rewritten.set"));

  std::string edited = text;
  // Changes one character and keeps the length, so only the content differs from the signed list.
  edited.replace(edited.find("base1"), 5, "base9");
  test::WriteText(scratch_.path() + L"edited.set", edited);
  EXPECT_FALSE(Accepts(scratch_.path() + L"edited.set"));
}

}  // namespace
}  // namespace zarnkit
