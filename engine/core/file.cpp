/*
 * Loads a whole regular file into a string through a single descriptor: open, check type and size,
 * then read until full or at end of file. The checks ask the open descriptor, not the path, so
 * they describe the very file that is read. On any result but Ok, out is left empty.
 */
#include "engine/core/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rf {

ReadStatus ReadRegularFile(const std::string& path, std::string& out, std::string& error, size_t maxBytes) {
  out.clear();
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      error = "does not exist";
      return ReadStatus::Missing;
    }
    error = std::string("cannot be read: ") + std::strerror(errno);
    return ReadStatus::Refused;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
    return ReadStatus::Refused;
  }
  if (size_t(st.st_size) > maxBytes) {
    ::close(fd);
    error = "is larger than " + std::to_string(maxBytes >> 20) + " MB";
    return ReadStatus::Refused;
  }
  out.resize(size_t(st.st_size));
  size_t off = 0;
  // One read may return fewer bytes than asked for, so off tracks how much of the buffer is
  // filled.
  while (off < out.size()) {
    ssize_t n = ::read(fd, out.data() + off, out.size() - off);
    // A signal interrupted the call before any data arrived; the same range is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close, which may change errno.
      error = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      out.clear();
      return ReadStatus::Refused;
    }
    if (n == 0) break;  // shrank while read
    off += size_t(n);
  }
  // Drops the unread tail: if 100 bytes were expected and 60 arrived, out ends with 60.
  out.resize(off);
  ::close(fd);
  return ReadStatus::Ok;
}

}  // namespace rf
