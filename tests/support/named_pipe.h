// SPDX-License-Identifier: GPL-3.0-or-later
// A named pipe where a file is expected, and a watchdog for the reader that
// is given it: a reader that blocks on the pipe fails its test instead of
// hanging the whole suite.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace vexa::testing {

/// A FIFO at `path` for one test, removed when the object dies.
class NamedPipe {
 public:
  explicit NamedPipe(std::string path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path_);
  }
  ~NamedPipe() { ::unlink(path_.c_str()); }
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// Runs `read` on its own thread and says whether it came back within
/// `limit` with nobody writing to `pipe`. When it does not, the pipe's write
/// end is opened and closed again until the reader sees the end of the data
/// and returns, so the test can fail and the suite go on.
inline bool FinishesWithoutAWriter(const std::string& pipe, const std::function<void()>& read,
                                   std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread reader([&] {
    read();
    done.set_value();
  });
  const bool inTime = finished.wait_for(limit) == std::future_status::ready;
  while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  reader.join();
  return inTime;
}

}  // namespace vexa::testing
