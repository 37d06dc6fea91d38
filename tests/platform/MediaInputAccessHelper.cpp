// Opens the file given as the only argument as an unprivileged user would and
// prints what the user is told and what the file's status says. Run as root,
// it first becomes "nobody": root may search any folder, so a permission
// check only shows without it.

#include "platform/FileStatus.h"
#include "platform/MediaInput.h"

#include <cstdio>

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    if (::geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            return 3;
        // Changing the user makes the process undumpable, which the sanitizers' leak check cannot work with.
        ::prctl(PR_SET_DUMPABLE, 1);
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const quillmere::MediaInput input = quillmere::openMediaInput(path);
    const quillmere::FileStatus status = quillmere::fileStatus(path);
    std::printf("%s\n%s\n", qPrintable(input.error),
        status.exists               ? "exists"
            : status.accessDenied() ? "access denied"
                                    : "missing");
    return 0;
}
