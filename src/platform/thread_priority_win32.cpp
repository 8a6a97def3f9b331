// The read-ahead threads' place among the program's threads on Windows.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/read_ahead.h"

namespace quenda {

void ReadAhead::YieldToOtherThreads() {
  // The window's thread, which shows the rows and takes input, gets the
  // processor first.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace quenda
