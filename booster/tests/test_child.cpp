// A process that waits to be ended, for the priority tests.
#include <windows.h>

int main() {
  Sleep(120000);
  return 0;
}
