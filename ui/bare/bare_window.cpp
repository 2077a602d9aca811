/*
 * Registers a window class and creates one overlapped window from it, shows it only when asked,
 * then pumps messages until the window is destroyed. WM_DESTROY posts a quit code of 0, which ends
 * the loop and becomes RunBareWindow's result; a failed creation answers 1 instead.
 */
#include "ui/bare/bare_window.h"

namespace tuvora::ui {
namespace {

LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND CreateBareWindow(HINSTANCE instance, const wchar_t* title) {
  static const wchar_t kClassName[] = L"TuvoraBareWindow";
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = BareWindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kClassName;
  // Registering the same class name again fails, but CreateWindowExW still finds the class from
  // the first registration.
  RegisterClassExW(&window_class);
  return CreateWindowExW(0, kClassName, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         594, 420, nullptr, nullptr, instance, nullptr);
}

}  // namespace

int RunBareWindow(HINSTANCE instance, const wchar_t* title, bool visible) {
  HWND window = CreateBareWindow(instance, title);
  if (!window) return 1;
  if (visible) {
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
  }
  MSG message;
  // GetMessageW answers 0 for WM_QUIT and -1 on error, so the loop stops on either.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace tuvora::ui
