// The cleaning steps' registry walks over the in-memory registry and a set
// of files: which Software keys are empty and which string values name a
// file or folder that is gone.
#include "pages/cleaner/steps/registry_walks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/testing/memory_files.h"
#include "common/testing/memory_registry.h"
#include "pages/cleaner/clean_rules.h"
#include "pages/cleaner/tests/test_host.h"

namespace tuvora::cleaner {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using tuvora::test::KeyAccess;
using tuvora::test::MemoryFiles;
using tuvora::test::MemoryRegistry;

// The current-user root, the default for the Stale helper and for the writes in most tests.
constexpr RegRoot kUser = RegRoot::CurrentUser;

using tuvora::test::TestHost;

// What the .reg files can carry, as far as it does not hang on the code page.
bool SafeForRegFiles(const std::wstring& keyPath, const std::wstring& name, const std::wstring& data) {
  // The walks get this predicate as their last constructor argument, and all three checks must
  // pass.
  return IsSafeRegKeyPath(keyPath) && IsSafeRegText(name) && IsSafeRegText(data);
}

class RegistryWalksTest : public testing::Test {
 protected:
  // Builds a fresh walk at each call, so the registry and files must be filled first. windowsDir
  // sets the probed folder set's windows folder and is also passed on by itself; an empty one is
  // used to test the case with no Windows folder.
  RegistryWalks Walks(CleanVariant variant = CleanVariant::Page, std::wstring windowsDir = L"C:\\WINDOWS\\") {
    FolderSet folders;
    folders.windows = windowsDir;
    return RegistryWalks(host_, variant, registry_, files_.Probe(folders), windowsDir, SafeForRegFiles);
  }
  // Collects, in reporting order, each key the empty-key walk of tree reports with the default
  // Page variant.
  std::vector<std::wstring> EmptyKeys(const SoftwareTree& tree) {
    std::vector<std::wstring> found;
    Walks().EmptyKeys(tree, [&found](const std::wstring& key) { found.push_back(key); });
    return found;
  }
  // Records key plus name for each stale value. Since the keys end in a backslash, a value in a
  // sub-key comes back as, for example, "\Software\Stale\" "Sub\" "Icon" joined.
  std::vector<std::wstring> Stale(const std::wstring& key, CleanVariant variant = CleanVariant::Page,
                                  RegRoot root = kUser) {
    std::vector<std::wstring> found;
    Walks(variant).StaleValues(root, key, [&found](const StaleValue& stale) {
      found.push_back(stale.key + stale.name);
    });
    return found;
  }

  // Tests fill these in-memory stores before calling a helper; each walk is built over them at
  // that call.
  MemoryRegistry registry_;
  MemoryFiles files_;
  TestHost host_;
};

// Tests write under the second path (listKey); reported keys come back under the upper-case third
// path, as the expectations show.
const SoftwareTree kTree{kUser, L"\\Software\\Scratch\\", L"\\SOFTWARE\\Scratch\\"};

// ---- CleanEmptyKeys

TEST_F(RegistryWalksTest, AKeyWithOnlyEmptySubKeysIsOneItemAndKeysWithValuesAnywhereStay) {
  // Hollow holds only empty sub-keys, Leaf is bare and Spaced's only child is empty, so each is
  // one item; Deep keeps a value three levels down and Default holds only a default value, so both
  // stay.
  for (const wchar_t* sub : {L"Hollow\\A\\B", L"Hollow\\C", L"Leaf", L"Deep\\A\\B", L"Spaced\\x y"}) {
    registry_.AddKey(kUser, kTree.listKey + sub);
  }
  registry_.SetDword(kUser, kTree.listKey + L"Deep\\A\\B", L"v", 1);
  registry_.SetString(kUser, kTree.listKey + L"Default", L"", L"only a default value");
  // Only the top-level key is named, never its empty descendants, in the order listed.
  EXPECT_THAT(EmptyKeys(kTree), ElementsAre(L"\\SOFTWARE\\Scratch\\Hollow", L"\\SOFTWARE\\Scratch\\Leaf",
                                            L"\\SOFTWARE\\Scratch\\Spaced"));
}

// Shut's only child cannot be opened, so Shut cannot be shown to be empty; Bad]Name is not
// reported either; only Fine is.
TEST_F(RegistryWalksTest, WhatCannotBeSeenOrNamedIsNeverTakenAsEmpty) {
  registry_.AddKey(kUser, kTree.listKey + L"Shut\\Inner");
  registry_.SetAccess(kUser, kTree.listKey + L"Shut\\Inner", KeyAccess::Closed);
  registry_.AddKey(kUser, kTree.listKey + L"Bad]Name");
  registry_.AddKey(kUser, kTree.listKey + L"Fine");
  EXPECT_THAT(EmptyKeys(kTree), ElementsAre(L"\\SOFTWARE\\Scratch\\Fine"));
}

// Twenty empty sub-keys under Big give the emptiness count enough keys to be cut off partway.
TEST_F(RegistryWalksTest, CancelDuringTheEmptinessCountTakesNothingForThatKey) {
  for (int i = 0; i < 20; ++i) registry_.AddKey(kUser, kTree.listKey + L"Big\\k" + std::to_wstring(i));
  // The first pump is the item's own; the count pumps once per key of the tree.
  host_.onPump = [this](int pumps) {
    // Clearing the flag on the sixth pump stops the count before it finishes Big's tree.
    if (pumps == 6) host_.running = false;
  };
  EXPECT_THAT(EmptyKeys(kTree), IsEmpty());
  // Exactly six pumps shows the walk pumps no more after it sees the cleared flag.
  EXPECT_EQ(host_.pumps, 6);
}

TEST_F(RegistryWalksTest, TheUsersTreeIsListedAndNamedUnderItsSid) {
  const std::wstring sid = L"S-1-5-21-7";
  registry_.AddKey(RegRoot::Users, L"\\" + sid + L"\\Software\\EmptyKey\\Sub");
  registry_.SetString(RegRoot::Users, L"\\" + sid + L"\\Software\\FullKey\\Deep", L"v", L"plain");
  // The users' tree reports the key under its SID path; FullKey stays because of the value at
  // FullKey\Deep.
  EXPECT_THAT(EmptyKeys(UsersSoftware(sid)), ElementsAre(L"\\S-1-5-21-7\\SOFTWARE\\EmptyKey"));
}

// ---- CleanApplicationsHistory

TEST_F(RegistryWalksTest, OnlyPlainReferencesToMissingFilesAreStale) {
  const std::wstring key = L"\\Software\\Stale\\";
  files_.Folder(L"C:\\Existing.d");
  files_.File(L"C:\\Apps\\self.exe");
  // Quoted path with arguments, gone: stale. Folder and Self exist; the tilde, dollar, two-comma,
  // leading-digit, too-short, variable, other-drive and control-character-name values are all
  // passed over.
  registry_.SetString(kUser, key, L"Missing", L"\"C:\\Missing\\gone.exe\" /start");
  registry_.SetString(kUser, key, L"Folder", L"C:\\Existing.d");
  registry_.SetString(kUser, key, L"Self", L"C:\\Apps\\self.exe");
  registry_.SetString(kUser, key, L"Tilde", L"C:\\PROGRA~1\\gone.exe");
  registry_.SetString(kUser, key, L"Dollar", L"C:\\Share$\\gone.exe");
  registry_.SetString(kUser, key, L"Commas", L"C:\\Missing\\gone.dll,1,2");
  // A single trailing ",1" is stripped and the rest judged, so this one is stale, unlike the
  // two-comma form.
  registry_.SetString(kUser, key, L"OneComma", L"C:\\Missing\\icon.dll,1");
  registry_.SetString(kUser, key, L"Digit", L"1C:\\Missing\\gone.exe");
  registry_.SetString(kUser, key, L"Short", L"C:\\.");
  registry_.SetString(kUser, key, L"Variable", L"C:\\%NO_SUCH_VARIABLE%\\x.exe");
  registry_.SetString(kUser, key, L"OtherDrive", L"E:\\Missing\\gone.exe");
  registry_.SetString(kUser, key, L"Bad\r\nName", L"C:\\Missing\\gone.exe");
  // An expandable string is judged like a plain one; the binary and multi-string values below are
  // not judged.
  registry_.SetString(kUser, key, L"Expand", L"C:\\Missing\\gone2.dll", kRegExpandSz);
  registry_.SetBinary(kUser, key, L"Binary", "C\0:\0\\\0x\0.\0e\0x\0e\0\0\0");
  registry_.SetValue(kUser, key, L"Multi", RegRawValue{kRegMultiSz, tuvora::test::Utf16Bytes(L"C:\\Missing\\m.exe")});
  registry_.SetString(kUser, key + L"Sub", L"Icon", L"C:\\Missing\\gone.ico,3");
  // Under the Page variant the walk enters this policy key as well.
  registry_.SetString(kUser, key + L"Vendor\\Policies", L"Path", L"C:\\Missing\\policy.exe");
  // A key's values (in the registry's order) before its sub-keys.
  EXPECT_THAT(Stale(key), ElementsAre(key + L"Missing", key + L"OneComma", key + L"Expand", key + L"Sub\\Icon",
                                      key + L"Vendor\\Policies\\Path"));
}

TEST_F(RegistryWalksTest, TheSchedulerNeverEntersAProtectedKey) {
  const std::wstring key = L"\\Software\\Stale\\";
  for (const wchar_t* sub : {L"Vendor\\Policies", L"Microsoft\\Office", L"Classes\\x", L"McAfee", L"Kaspersky Lab",
                             L"Plain"}) {
    // Under the Scheduler variant only Plain is entered; the other five sub-keys are protected.
    registry_.SetString(kUser, key + sub, L"Path", L"C:\\Missing\\policy.exe");
  }
  EXPECT_THAT(Stale(key, CleanVariant::Scheduler), ElementsAre(key + L"Plain\\Path"));
  // The Page variant enters every one of the six.
  EXPECT_EQ(Stale(key, CleanVariant::Page).size(), 6u);
}

TEST_F(RegistryWalksTest, AKeyThatDoesNotOpenWithFullAccessIsPassedOverWithItsTree) {
  const std::wstring key = L"\\Software\\Stale\\";
  registry_.SetString(kUser, key + L"Locked", L"Path", L"C:\\Missing\\a.exe");
  registry_.SetString(kUser, key + L"Locked\\Below", L"Path", L"C:\\Missing\\b.exe");
  // A key that opens only read-only is skipped together with Below, and Bad]Key is skipped too,
  // leaving Open.
  registry_.SetAccess(kUser, key + L"Locked", KeyAccess::ReadOnly);
  registry_.SetString(kUser, key + L"Bad]Key", L"Path", L"C:\\Missing\\c.exe");
  registry_.SetString(kUser, key + L"Open", L"Path", L"C:\\Missing\\d.exe");
  EXPECT_THAT(Stale(key), ElementsAre(key + L"Open\\Path"));
}

// Despite the lower-case spelling, Plugin resolves into SysWOW64 and Native into System32, and
// both exist; only Gone is missing there.
TEST_F(RegistryWalksTest, SystemFolderReferencesOfThirtyTwoBitProgramsAreJudgedWhereTheyLead) {
  const std::wstring key = L"\\Software\\Wow\\";
  // What a 32-bit program names as System32 lives in SysWOW64, and its
  // Sysnative is the native System32.
  files_.File(L"C:\\WINDOWS\\SysWOW64\\wow32only.dll");
  files_.File(L"C:\\WINDOWS\\System32\\kernel32.dll");
  registry_.SetString(kUser, key, L"Plugin", L"\"C:\\windows\\system32\\wow32only.dll\",1");
  registry_.SetString(kUser, key, L"Native", L"C:\\windows\\Sysnative\\kernel32.dll");
  registry_.SetString(kUser, key, L"Gone", L"C:\\windows\\system32\\nowhere.dll");
  EXPECT_THAT(Stale(key), ElementsAre(key + L"Gone"));
}

TEST_F(RegistryWalksTest, WithoutAWindowsFolderNothingIsTakenAsGone) {
  registry_.SetString(kUser, L"\\Software\\K\\", L"Gone", L"C:\\Missing\\gone.exe");
  std::vector<std::wstring> found;
  // With an empty Windows folder, even a plainly missing file is not reported.
  Walks(CleanVariant::Page, L"").StaleValues(kUser, L"\\Software\\K\\",
                                             [&found](const StaleValue& stale) { found.push_back(stale.name); });
  EXPECT_THAT(found, IsEmpty());
}

TEST_F(RegistryWalksTest, AStaleValueCarriesTheRootTypeAndBytesItWasJudgedBy) {
  registry_.SetString(RegRoot::LocalMachine, L"\\SOFTWARE\\K\\", L"Gone", L"C:\\Missing\\gone.exe", kRegExpandSz);
  std::vector<StaleValue> found;
  Walks().StaleValues(RegRoot::LocalMachine, L"\\SOFTWARE\\K\\", [&found](const StaleValue& stale) {
    found.push_back(stale);
  });
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].root, RegRoot::LocalMachine);
  EXPECT_EQ(found[0].key, L"\\SOFTWARE\\K\\");
  EXPECT_EQ(found[0].name, L"Gone");
  EXPECT_EQ(found[0].value.type, kRegExpandSz);
  // The stale value carries its root, key, name, type and the UTF-16 bytes it was judged by, so it
  // can be written back or deleted later.
  EXPECT_EQ(found[0].value.data, tuvora::test::Utf16Bytes(L"C:\\Missing\\gone.exe"));
}

TEST_F(RegistryWalksTest, ACancelPassesOverTheValuesAndKeysLeft) {
  const std::wstring key = L"\\Software\\K\\";
  for (const wchar_t* name : {L"One", L"Two", L"Three"}) {
    registry_.SetString(kUser, key, name, std::wstring(L"C:\\Missing\\") + name + L".exe");
  }
  registry_.SetString(kUser, key + L"Sub", L"Four", L"C:\\Missing\\four.exe");
  std::vector<std::wstring> found;
  Walks().StaleValues(kUser, key, [&](const StaleValue& stale) {
    found.push_back(stale.name);
    // Clearing the flag inside the first report means Two, Three and Sub\Four are never reported.
    host_.running = false;
  });
  EXPECT_THAT(found, ElementsAre(L"One"));
}

}  // namespace
}  // namespace tuvora::cleaner
