// Draws the booster's tray icon into a 24-bit BMP file, for pictures:
// booster_gallery.exe out.bmp [text] [flush]
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "booster/form/booster_form.h"
#include "booster/form/tray_icon.h"

int wmain(int argc, wchar_t** argv) {
  using namespace tuvora::booster;
  // The output path is required. An optional text and the word "flush" choose the label and the
  // colour.
  if (argc < 2) {
    std::fwprintf(stderr, L"usage: booster_gallery out.bmp [text] [flush]\n");
    return 2;
  }
  TrayLook look;
  look.text = argc > 2 ? argv[2] : L"47";
  look.background = argc > 3 && std::wstring(argv[3]) == L"flush" ? kTrayFlushColour : kTrayRestColour;
  const std::vector<std::uint32_t> pixels = DrawTrayPixels(look);
  if (pixels.empty()) return 1;
  const int size = kTrayIconSize;
  // BMP rows are padded to 4 bytes: 16 pixels times 3 is 48, already a multiple of 4. Ten pixels
  // would give 30, rounded up to 32.
  const int rowBytes = (size * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = size;
  // A positive height makes the bitmap bottom-up, which is why row y is written at size-1-y.
  info.biHeight = size;
  info.biPlanes = 1;
  info.biBitCount = 24;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(rowBytes * size);
  std::vector<unsigned char> data(static_cast<std::size_t>(rowBytes * size), 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y * size + x)];
      unsigned char* out = &data[static_cast<std::size_t>((size - 1 - y) * rowBytes + x * 3)];
      // Pixels are 0x00RRGGBB, and BMP stores blue, green, red, so the low byte goes first.
      out[0] = static_cast<unsigned char>(p);
      out[1] = static_cast<unsigned char>(p >> 8);
      out[2] = static_cast<unsigned char>(p >> 16);
    }
  }
  FILE* out = _wfopen(argv[1], L"wb");
  if (!out) return 1;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&info, sizeof info, 1, out);
  std::fwrite(data.data(), 1, data.size(), out);
  std::fclose(out);
  return 0;
}
