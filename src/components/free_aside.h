// Freeing tens of thousands of rows takes a tenth of a second; when nothing
// else will see them again, a thread of their own frees them and the window
// need not wait.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>

namespace quenda {

// Rows from which freeing is worth a thread.
inline constexpr std::size_t kRowsToFreeAside = 10000;

template <typename T>
void FreeAside(T value) {
  try {
    std::thread([gone = std::move(value)]() mutable {
      T freed = std::move(gone);
      (void)freed;
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the value is freed here after all.
  }
}

}  // namespace quenda
