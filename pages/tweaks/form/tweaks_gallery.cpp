// Shows the Windows tweaks page with mixed rows, for a picture of it (not shipped):
//   tweaks_gallery.exe
// The rows start as the prefix's registry holds them; rows 1, 3 and 4 are
// then set On on the page only (nothing is written), and the mouse rests on
// row 3's caption so its hint shows.
#include <windows.h>

#include "pages/kit/standalone_kit.h"
#include "pages/tweaks/form/tweaks_page.h"

using namespace tuvora;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const kit::StandaloneKit kit(instance);
  pages::TweaksPage page(kit.context());
  page.Create();
  page.Show();
  for (const char* off : {"Image1b", "Image3b", "Image4b"}) {
    ui::Picture* picture = page.Find<ui::Picture>(off);
    if (picture->Visible()) picture->Click();
  }
  // The pointer itself, so that no later move of it takes the hint away.
  const ui::Label& caption = *page.Find<ui::Label>("Label3b");
  POINT over{caption.Left() + caption.Width() / 2, caption.Top() + caption.Height() / 2};
  ClientToScreen(page.handle(), &over);
  SetCursorPos(over.x, over.y);
  return ui::Application::Instance().Run(page);
}
