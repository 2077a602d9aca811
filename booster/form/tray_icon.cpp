/*
 * Draws the booster's tray icon and keeps it in the notification area. The icon is a filled square
 * with a border and centred text, drawn into a 32-bit top-down DIB section. TrayIcon holds the
 * look and redraws the icon whenever its text or background changes. It sends only the changed
 * part with NIM_MODIFY, and sends nothing until Show has succeeded; the destructor removes the
 * icon only in that case. DrawTrayPixels gives the same pixels with the alpha byte cleared.
 */
#include "booster/form/tray_icon.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

namespace tuvora::booster {

namespace {

// szTip holds 128 wide characters; 127 leaves room for the terminator that Data writes after the
// copy.
constexpr std::size_t kHintChars = 127;

struct DibPixels {
  win32::GdiObject<HBITMAP> bitmap;
  std::uint32_t* bits = nullptr;
};

DibPixels NewDib(HDC dc, int size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  DibPixels dib;
  void* bits = nullptr;
  dib.bitmap.reset(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  dib.bits = static_cast<std::uint32_t*>(bits);
  return dib;
}

// Draws the square, its border and the text into a fresh bitmap, every pixel opaque.
DibPixels Draw(const TrayLook& look, int size) {
  win32::MemoryDc dc(CreateCompatibleDC(nullptr));
  DibPixels dib = NewDib(dc.get(), size);
  // A failed DC or DIB gives empty DibPixels, which both callers check for.
  if (!dc || !dib.bitmap || !dib.bits) return {};
  // The old bitmap and font are selected back before the DC is deleted.
  const HGDIOBJ oldBitmap = SelectObject(dc.get(), dib.bitmap.get());
  RECT square{0, 0, size, size};
  {
    win32::GdiObject<HBRUSH> fill(CreateSolidBrush(look.background));
    FillRect(dc.get(), &square, fill.get());
    win32::GdiObject<HBRUSH> edge(CreateSolidBrush(look.border));
    FrameRect(dc.get(), &square, edge.get());
  }
  // A negative height asks for a character height of 11 pixels.
  win32::GdiObject<HFONT> font(CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                           DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif"));
  const HGDIOBJ oldFont = SelectObject(dc.get(), font.get());
  SetBkMode(dc.get(), TRANSPARENT);
  SetTextColor(dc.get(), look.textColour);
  // One pixel in from the border; DT_NOCLIP still lets longer text run over it.
  RECT inside{1, 1, size - 1, size - 1};
  DrawTextW(dc.get(), look.text.c_str(), static_cast<int>(look.text.size()), &inside,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  // GDI may batch drawing calls, so they are flushed before the DIB's memory is written directly.
  GdiFlush();
  SelectObject(dc.get(), oldFont);
  SelectObject(dc.get(), oldBitmap);
  // GDI leaves the alpha byte 0; without setting it, a 32-bit icon would show as transparent.
  for (int i = 0; i < size * size; ++i) dib.bits[i] |= 0xFF000000u;
  return dib;
}

}  // namespace

std::vector<std::uint32_t> DrawTrayPixels(const TrayLook& look, int size) {
  const DibPixels dib = Draw(look, size);
  if (!dib.bits) return {};
  std::vector<std::uint32_t> pixels(dib.bits, dib.bits + size * size);
  // With alpha cleared, pixels compare as colours alone.
  for (std::uint32_t& pixel : pixels) pixel &= 0x00FFFFFFu;
  return pixels;
}

win32::Icon DrawTrayIcon(const TrayLook& look, int size) {
  DibPixels dib = Draw(look, size);
  if (!dib.bitmap) return win32::Icon();
  // An all-zero mask: every pixel of the colour bitmap shows.
  const std::vector<unsigned char> maskBits(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0);
  win32::GdiObject<HBITMAP> mask(CreateBitmap(size, size, 1, 1, maskBits.data()));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = dib.bitmap.get();
  // CreateIconIndirect copies both bitmaps, so mask and dib can be freed on return.
  return win32::Icon(CreateIconIndirect(&info));
}

TrayIcon::TrayIcon(HWND owner, UINT id, UINT callbackMessage)
    : owner_(owner), id_(id), callbackMessage_(callbackMessage) {
  // The text shown before the first memory tick.
  look_.text = L"00";
  icon_ = DrawTrayIcon(look_);
}

TrayIcon::~TrayIcon() {
  if (!shown_) return;
  NOTIFYICONDATAW data = Data(0);
  Shell_NotifyIconW(NIM_DELETE, &data);
}

NOTIFYICONDATAW TrayIcon::Data(UINT flags) const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner_;
  data.uID = id_;
  data.uFlags = flags;
  data.uCallbackMessage = callbackMessage_;
  data.hIcon = icon_.get();
  const std::size_t chars = std::min(hint_.size(), kHintChars);
  std::memcpy(data.szTip, hint_.data(), chars * sizeof(wchar_t));
  data.szTip[chars] = L'\0';
  return data;
}

bool TrayIcon::Show() {
  NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
  // Once an add has succeeded, a later failing Show leaves shown_ true.
  shown_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE || shown_;
  return shown_;
}

void TrayIcon::Update(UINT flags) {
  if (!shown_) return;
  NOTIFYICONDATAW data = Data(flags);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::SetText(std::wstring text) {
  // Unchanged text costs no redraw.
  if (text == look_.text) return;
  look_.text = std::move(text);
  icon_ = DrawTrayIcon(look_);
  Update(NIF_ICON);
}

void TrayIcon::SetBackground(COLORREF colour) {
  if (colour == look_.background) return;
  look_.background = colour;
  icon_ = DrawTrayIcon(look_);
  Update(NIF_ICON);
}

void TrayIcon::SetHint(std::wstring hint) {
  // Cut before the comparison, so a hint differing only past 127 characters sends nothing.
  if (hint.size() > kHintChars) hint.resize(kHintChars);
  if (hint == hint_) return;
  hint_ = std::move(hint);
  Update(NIF_TIP);
}

}  // namespace tuvora::booster
