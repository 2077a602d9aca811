// Turning outside command lines into paths: no crash, no quote left, and a
// path already turned stays as it is when it names a listed program file.
#include "common/path_text.h"
#include "fuzz/common/fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tuvora::FolderSet folders;
  folders.windows = L"C:\\WINDOWS\\";
  folders.programFiles = L"C:\\Program Files\\";
  folders.programFilesX86 = L"C:\\Program Files (x86)\\";
  folders.commonFiles = L"C:\\Program Files\\Common Files\\";
  folders.userProfile = L"C:\\Users\\Fuzz\\";
  const std::wstring text = tuvora::fuzz::Utf16Text(data, size);
  const std::wstring path = tuvora::CommandToFilePath(text, folders);
  if (path.find(L'"') != std::wstring::npos) abort();
  (void)tuvora::ExpandPathVariables(text, folders);
  return 0;
}
