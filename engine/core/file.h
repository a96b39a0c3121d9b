#pragma once
// Reading files named from outside (command line, settings): only regular files are read, so a
// FIFO, a device or a folder of that name is refused at once instead of hanging or misreading.
#include <cstddef>
#include <string>

namespace rf {

enum class ReadStatus { Ok, Missing, Refused };

/// Reads the whole of `path` into `out`. Missing: there is no such file. Refused: it exists but
/// is not a regular file, cannot be opened or read, or is larger than `maxBytes`; `error` says
/// why ("is not a regular file", "cannot be read: Permission denied", ...).
ReadStatus ReadRegularFile(const std::string& path, std::string& out, std::string& error,
                           size_t maxBytes = size_t(64) << 20);

}  // namespace rf
