// Version details of fixture libraries whose resources windres made.
#include "pages/startup/win32/version_details.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "common/path_text.h"

namespace tuvora::startup {
namespace {

// The fixture named name, taken from the folder of the running test program.
std::wstring Fixture(const wchar_t* name) {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return UpToLastBackslash(path) + name;
}

// The German fixture carries only two of the four texts. The other two come back as the fallback
// passed in, "-".
TEST(VersionDetailsTest, ReadsTheFourTextsOfTheFirstTranslation) {
  const VersionDetails english = ReadVersionDetails(Fixture(L"startup_version_english.dll"), L"Not specified");
  EXPECT_EQ(english.companyName, L"Fixture Makers Ltd.");
  EXPECT_EQ(english.productVersion, L"1.2.3.4");
  EXPECT_EQ(english.legalTradeMarks, L"Fixture(TM)");
  EXPECT_EQ(english.comments, L"Starts with Windows");

  const VersionDetails german = ReadVersionDetails(Fixture(L"startup_version_german.dll"), L"-");
  EXPECT_EQ(german.companyName, L"Deutsche Beispiel GmbH");
  EXPECT_EQ(german.productVersion, L"5.0");
  EXPECT_EQ(german.legalTradeMarks, L"-");
  EXPECT_EQ(german.comments, L"-");
}

// A program without a version resource, a missing file and an empty path each give the fallback
// for all four texts.
TEST(VersionDetailsTest, AFileWithoutResourceOrMissingIsNotSpecified) {
  for (const std::wstring& path : {Fixture(L"startup_rows_dump.exe"), Fixture(L"missing.dll"), std::wstring()}) {
    const VersionDetails details = ReadVersionDetails(path, L"Not specified");
    EXPECT_EQ(details.companyName, L"Not specified") << path;
    EXPECT_EQ(details.productVersion, L"Not specified") << path;
    EXPECT_EQ(details.legalTradeMarks, L"Not specified") << path;
    EXPECT_EQ(details.comments, L"Not specified") << path;
  }
}

}  // namespace
}  // namespace tuvora::startup
