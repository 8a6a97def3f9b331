/*
 * Runs a callback in a forked child that first drops root's rights, and passes its returned string
 * back through a pipe.
 */
#include "unprivileged.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

namespace quenda::test {

std::string RunUnprivileged(const std::function<std::string()>& fn) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipefd[0]);
    // The group goes first, since after setuid the child could no longer change it; _exit keeps
    // copied stdio buffers and exit handlers from running twice.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const std::string out = fn();
    const ssize_t n = ::write(pipefd[1], out.data(), out.size());
    ::_exit(n == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  ::close(pipefd[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, buf + n);
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

}  // namespace quenda::test
#endif
