// Opening a path that must name a regular file. A FIFO opened for reading
// blocks until a writer comes, and a device or a socket is no document: the
// path is opened without blocking, the opened descriptor (not the name,
// which may change meanwhile) is checked, and only then is blocking I/O
// turned back on.
#pragma once

#include <string>

namespace qmdl {

// The descriptor (close-on-exec) of the regular file at path (UTF-8),
// opened with flags (O_RDONLY, O_RDWR, O_CREAT, ...) and, when it is
// created, mode. -1 with errno set when it cannot be opened; EACCES when it
// is a directory, FIFO, socket or device.
int OpenRegularFile(const std::string& path, int flags, unsigned mode);

}  // namespace qmdl
