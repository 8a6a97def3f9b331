// Running a piece of a test without root's rights, so that permission bits
// count even when the tests run as root (as they do in CI).
#pragma once

#ifndef _WIN32
#include <functional>
#include <string>

namespace quenda::test {

// Runs fn in a child process as the user "nobody" (when root) and returns
// what it returned, or "child failed" when the child could not drop its
// rights or died.
std::string RunUnprivileged(const std::function<std::string()>& fn);

}  // namespace quenda::test
#endif
