// A plain top-level window with a title and a message loop: what the programs
// show until their own forms exist.
#pragma once

#include <windows.h>

namespace tuvora::ui {

// Creates the window (shown or hidden), runs the message loop until it is
// destroyed and answers the exit code.
int RunBareWindow(HINSTANCE instance, const wchar_t* title, bool visible);

}  // namespace tuvora::ui
