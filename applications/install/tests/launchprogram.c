/* Starts a program as some launchers and daemon wrappers leave it:
 *   closed     standard output and standard error closed ("PROGRAM >&- 2>&-")
 *   gone       standard output and standard error a pipe whose reader has
 *              ended ("PROGRAM 2>&1 | true", a log reader that went away)
 *   keep       the descriptors as they are
 * with SIGPIPE at its default, as a launcher has it.
 * Usage: launchprogram MODE PROGRAM [ARGUMENT...] */
#include <signal.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 127;
    signal(SIGPIPE, SIG_DFL);
    const char *mode = argv[1];
    if (!strcmp(mode, "gone")) {
        int ends[2];
        if (pipe(ends) != 0)
            return 127;
        close(ends[0]);
        if (dup2(ends[1], 1) < 0 || dup2(ends[1], 2) < 0)
            return 127;
        close(ends[1]);
    } else if (!strcmp(mode, "closed")) {
        close(1);
        close(2);
    } else if (strcmp(mode, "keep")) {
        return 127;
    }
    execv(argv[2], argv + 2);
    return 127;
}
