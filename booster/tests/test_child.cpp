// A process that lives until its test ends it, for the priority tests.
#include "common/tests/wait_for_parent.h"

int main() { return TestWaitForParentToEnd() ? 0 : 1; }
