/*
 * The floor of unpacking a tree: the same folders and files made and
 * written by the simplest loop, with nothing read. Reads from standard
 * input lines "d PATH" (make a folder) and "f SIZE PATH" (make a file of
 * SIZE bytes), PATH relative to DIR, in the order given.
 *
 *   floor DIR < LIST
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char data[1 << 20];

int main(int argc, char **argv)
{
    if (argc != 2 || chdir(argv[1]) != 0) {
        fprintf(stderr, "usage: floor DIR < LIST\n");
        return 2;
    }
    char line[4096];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = 0;
        if (line[0] == 'd') {
            if (mkdir(line + 2, 0755) != 0) {
                perror(line + 2);
                return 1;
            }
            continue;
        }
        char *path = NULL;
        long long size = strtoll(line + 2, &path, 10);
        path++;
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            perror(path);
            return 1;
        }
        for (long long done = 0; done < size;) {
            size_t n = size - done < (long long)sizeof data ? (size_t)(size - done) : sizeof data;
            ssize_t put = write(fd, data, n);
            if (put <= 0) {
                perror(path);
                return 1;
            }
            done += put;
        }
        close(fd);
    }
    return 0;
}
