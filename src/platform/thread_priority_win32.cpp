/*
 * Windows definition of LowerThreadPriority: the calling thread runs below normal priority.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/thread_priority.h"

namespace quenda {

void LowerThreadPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace quenda
