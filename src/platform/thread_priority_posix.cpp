// The read-ahead threads' place among the program's threads on POSIX systems.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/read_ahead.h"

namespace quenda {

void ReadAhead::YieldToOtherThreads() {
#ifdef __linux__
  // Linux takes a nice value per thread: the window's thread, which shows
  // the rows and takes input, gets the processor first.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
#endif
}

}  // namespace quenda
