#include "process/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace quib {

void holdClosedStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Opened for reading only: the null device ends the input at once, and a
        // write to it fails with EBADF, as the closed descriptor's would.
        const int standIn = open("/dev/null", O_RDONLY);
        if (standIn < 0 || standIn == fd) continue;
        (void)dup2(standIn, fd);
        close(standIn);
    }
}

}  // namespace quib
