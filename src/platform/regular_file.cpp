/*
 * Opens a path without blocking, checks the descriptor with fstat and clears O_NONBLOCK before
 * handing it out; a descriptor that fails a later step is closed through Refuse.
 */
#include "platform/regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qmdl {

namespace {

int Refuse(int fd, int error) {
    ::close(fd);
    // close may overwrite errno, so the reason for the refusal is stored after it.
    errno = error;
    return -1;
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, unsigned mode) {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A FIFO opened for writing without a reader.
        if (errno == ENXIO) errno = EACCES;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Refuse(fd, errno);
    if (!S_ISREG(st.st_mode)) return Refuse(fd, EACCES);
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return Refuse(fd, errno);
    return fd;
}

}  // namespace qmdl
