// A thread's place among the program's threads.
#pragma once

namespace quenda {

// Puts the calling thread below the program's other threads, so that the
// thread that shows the window and takes input gets the processor first.
void LowerThreadPriority();

}  // namespace quenda
