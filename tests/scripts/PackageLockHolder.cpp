// Holds the locks apt and dpkg take (fcntl write locks on the whole file) on
// the given files, as another package tool does, for the given seconds at
// most. Prints "held" once it holds every one; exits 1, holding nothing, when
// one cannot be taken. The kernel lets go of the locks when it ends, however it
// ends, and it ends with the process that started it.
//
// usage: package_lock_holder <seconds> <lock file>...

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <seconds> <lock file>...\n", argv[0]);
        return 2;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 1; // the starting process is gone already
    const long seconds = std::strtol(argv[1], nullptr, 10);
    if (seconds <= 0 || seconds > 60) {
        std::fprintf(stderr, "hold for 1 to 60 seconds\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int fd = ::open(argv[i], O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) {
            std::perror(argv[i]);
            return 1;
        }
    }
    std::puts("held");
    std::fflush(stdout);
    ::sleep(unsigned(seconds));
    return 0;
}
