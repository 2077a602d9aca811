// Shows the memory boost page, for pictures (not shipped):
//   memory_gallery.exe          the page as the wizard shows it
//   memory_gallery.exe flush    the page after one flush, of at most 256 MiB
//                               (a picture needs no more of the machine's memory)
#include <windows.h>

#include <string>

#include "common/win32/memory/memory_system.h"
#include "pages/kit/standalone_kit.h"
#include "pages/memory/form/memory_page.h"

using namespace tuvora;

namespace {

// Committed blocks, refused after the first 256.
class FewBlocks final : public memory::BlockSource {
 public:
  void* Commit(std::size_t bytes) override { return given_++ < 256 ? blocks_.Commit(bytes) : nullptr; }
  void Release(void* block) override { blocks_.Release(block); }

 private:
  memory::VirtualBlocks blocks_;
  int given_ = 0;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command, int) {
  const kit::StandaloneKit kit(instance);
  FewBlocks blocks;
  pages::MemoryPage page(kit.context(), {}, &blocks);
  page.Create();
  page.Show();
  if (std::wstring(command) == L"flush") page.Find<ui::Label>("Label4b")->Click();
  return ui::Application::Instance().Run(page);
}
