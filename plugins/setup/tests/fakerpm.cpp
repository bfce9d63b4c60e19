// Stands in for the package tool. Beside the program, it records each call
// as "call-<n>.argv" and "call-<n>.env" (entries separated by NUL bytes)
// and "call-<n>.cwd" (the working directory), "call-<n>.pid" (its process
// id, its parent's and its process group, separated by blanks)
// and plays the file "behaviour", one step a line:
//   out <count> <char>   write count copies of char to standard output
//   err <text>           write text and a line break to standard error
//   errpart <text>       write text to standard error without a line
//                        break, each "\xNN" in it the byte NN
//   print <text>         write text, each "\n" in it a line break, to standard output
//   errlines <count>     write count numbered lines of 128 bytes each
//                        ("line <n> xxx...") to standard error
//   errfill <count> <char> <size>
//                        write count copies of char to standard error, in
//                        writes of size bytes, each one taken by the
//                        reader before the next
//   drained              wait until the reader has taken all that was
//                        written to standard error so far
//   sleep <ms>
//   exit <code>
//   kill                 end by SIGKILL
// It runs with whatever environment it is given, possibly none.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

extern char **environ;

namespace {

std::string ownDirectory()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string s(path);
    return s.substr(0, s.rfind('/'));
}

void record(const std::string &dir, int argc, char **argv)
{
    int n = 0;
    while (access((dir + "/call-" + std::to_string(n) + ".argv").c_str(), F_OK) == 0)
        ++n;
    std::ofstream args(dir + "/call-" + std::to_string(n) + ".argv", std::ios::binary);
    for (int i = 1; i < argc; ++i)
        args << argv[i] << '\0';
    std::ofstream env(dir + "/call-" + std::to_string(n) + ".env", std::ios::binary);
    for (char **e = environ; e && *e; ++e)
        env << *e << '\0';
    char cwd[4096];
    std::ofstream where(dir + "/call-" + std::to_string(n) + ".cwd", std::ios::binary);
    if (getcwd(cwd, sizeof(cwd)))
        where << cwd << '\0';
    std::ofstream ids(dir + "/call-" + std::to_string(n) + ".pid", std::ios::binary);
    ids << getpid() << ' ' << getppid() << ' ' << getpgrp() << '\n';
}

// text with each "\xNN" made the byte NN.
std::string withBytes(const std::string &text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size()) {
            bytes += char(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// The pipe holds nothing once the reader has read it all.
void drained()
{
    int pending = 0;
    while (ioctl(STDERR_FILENO, FIONREAD, &pending) == 0 && pending > 0)
        usleep(100);
}

void errorFill(long count, char c, long size)
{
    const std::string text(size_t(size > 0 ? size : 1), c);
    for (long left = count; left > 0; left -= long(text.size())) {
        fwrite(text.data(), 1, size_t(std::min<long>(left, long(text.size()))), stderr);
        fflush(stderr);
        drained();
    }
}

void errorLines(long count)
{
    std::string line;
    for (long i = 0; i < count; ++i) {
        line = "line " + std::to_string(i) + ' ';
        line.resize(127, 'x');
        line += '\n';
        fwrite(line.data(), 1, line.size(), stderr);
    }
    fflush(stderr);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string dir = ownDirectory();
    record(dir, argc, argv);
    std::ifstream behaviour(dir + "/behaviour");
    std::string line;
    while (std::getline(behaviour, line)) {
        if (line.rfind("out ", 0) == 0) {
            const size_t space = line.find(' ', 4);
            const long count = std::strtol(line.c_str() + 4, nullptr, 10);
            const char c = space != std::string::npos && space + 1 < line.size() ? line[space + 1] : '#';
            const std::string text(size_t(count), c);
            fwrite(text.data(), 1, text.size(), stdout);
            fflush(stdout);
        } else if (line.rfind("print ", 0) == 0) {
            std::string text = line.substr(6);
            for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
                text.replace(at, 2, "\n");
            fwrite(text.data(), 1, text.size(), stdout);
            fflush(stdout);
        } else if (line.rfind("err ", 0) == 0) {
            fprintf(stderr, "%s\n", line.c_str() + 4);
            fflush(stderr);
        } else if (line.rfind("errpart ", 0) == 0) {
            const std::string bytes = withBytes(line.substr(8));
            fwrite(bytes.data(), 1, bytes.size(), stderr);
            fflush(stderr);
        } else if (line.rfind("errlines ", 0) == 0) {
            errorLines(std::strtol(line.c_str() + 9, nullptr, 10));
        } else if (line.rfind("errfill ", 0) == 0) {
            char *rest = nullptr;
            const long count = std::strtol(line.c_str() + 8, &rest, 10);
            const char c = *rest == ' ' ? rest[1] : 'x';
            errorFill(count, c, *rest == ' ' && rest[1] ? std::strtol(rest + 2, nullptr, 10) : count);
        } else if (line == "drained") {
            drained();
        } else if (line.rfind("sleep ", 0) == 0) {
            usleep(useconds_t(std::strtol(line.c_str() + 6, nullptr, 10) * 1000));
        } else if (line.rfind("exit ", 0) == 0) {
            return int(std::strtol(line.c_str() + 5, nullptr, 10));
        } else if (line == "kill") {
            raise(SIGKILL);
        }
    }
    return 0;
}
