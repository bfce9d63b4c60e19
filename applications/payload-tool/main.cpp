// payload-tool: packages files onto a stub executable and lists, unpacks
// and cleans payload archives, for the build and the tests.

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "payload.h"

namespace {

const char kUsage[] =
    "usage: payload-tool pack --stub STUB --out OUT [--search-path P] [--custom-data FILE]\n"
    "                         [--group NAME:DIR[:PARENT]]... [--file NAME:SOURCE[:GROUP]]...\n"
    "       payload-tool list FILE\n"
    "       payload-tool unpack FILE DIR [NAME]\n"
    "       payload-tool clean FILE DIR\n";

struct StrDeleter {
    void operator()(str_t *s) const { str_uninit(s); }
};
using Str = std::unique_ptr<str_t, StrDeleter>;

Str str(const std::string &text)
{
    return Str(str_from_cstr(text.c_str()));
}

std::string text(const str_t *s)
{
    const char *bytes = str_buffer(const_cast<str_t *>(s), 0);
    return bytes ? bytes : "";
}

struct PayloadDeleter {
    void operator()(payload_t *p) const { payload_uninit(p); }
};
using Payload = std::unique_ptr<payload_t, PayloadDeleter>;

const char *meaning(int result)
{
    switch (result) {
    case PAYLOAD_NOT_FOUND:
        return "not found";
    case PAYLOAD_NO_PAYLOAD:
        return "no payload";
    case PAYLOAD_EXISTS:
        return "already exists";
    case PAYLOAD_ERROR:
        return "error";
    case PAYLOAD_NOT_LOADED:
        return "no payload loaded";
    case PAYLOAD_CANCELLED:
        return "cancelled";
    default:
        return "unknown result";
    }
}

// One line on stderr naming the result and the reason; exit status 1.
int fail(const char *command, int result, const std::string &reason)
{
    std::string line = reason;
    for (char &c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    if (line.empty())
        line = meaning(result);
    std::fprintf(stderr, "payload-tool: %s failed with result %d (%s): %s\n", command, result,
                 meaning(result), line.c_str());
    return 1;
}

int fail(const char *command, int result, const payload_t *payload)
{
    return fail(command, result, payload_last_error(payload));
}

int usage(const char *reason)
{
    std::fprintf(stderr, "payload-tool: %s\n%s", reason, kUsage);
    return 1;
}

// The three fields of "a:b:c"; the last takes the rest, missing ones are
// empty. Set into the strings given, straight from the argument's bytes:
// a pack of 20,000 files splits 20,000 of them.
using Fields = std::array<Str, 3>;

Fields newFields()
{
    return {Str(str_init()), Str(str_init()), Str(str_init())};
}

bool setFields(Fields &out, const char *value)
{
    for (size_t i = 0; i < out.size(); i++) {
        const char *colon = i + 1 < out.size() ? std::strchr(value, ':') : nullptr;
        const size_t length = colon ? size_t(colon - value) : std::strlen(value);
        if (!out[i])
            return false;
        // malformed UTF-8 is kept as U+FFFD, as str_from keeps it
        str_set(out[i].get(), value, long(length), STR_ENCODING_UTF8);
        value += length + (colon ? 1 : 0);
    }
    return true;
}

bool readFile(const std::string &path, std::vector<char> *bytes)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

Payload newPayload()
{
    Str marker = str(PAYLOAD_MARKER);
    return Payload(payload_init(marker.get()));
}

// Gives the file that packaging just renamed to OUT its mode, through a
// descriptor of that very file: a name that another user could have swapped
// for a link since the rename is not followed.
void setMode(const std::string &out, mode_t mode)
{
    const int fd = ::open(out.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1)
        ::fchmod(fd, mode);
    ::close(fd);
}

int pack(int argc, char **argv)
{
    std::string stub, out, searchPath, customData;
    std::vector<const char *> groups, files; // the arguments, which live on
    groups.reserve(size_t(argc) / 2);
    files.reserve(size_t(argc) / 2);
    for (int i = 0; i < argc; i++) {
        const char *option = argv[i];
        if (i + 1 >= argc)
            return usage(("missing value of " + std::string(option)).c_str());
        const char *value = argv[++i];
        if (!std::strcmp(option, "--file")) {
            // NAME:SOURCE[:GROUP]: a value without its NAME field (no ":",
            // or nothing before it) is refused, also when it is the next
            // option taken for the missing value
            if (!std::strchr(value, ':') || value[0] == ':')
                return usage(("a file needs a name: " + std::string(value)).c_str());
            files.push_back(value);
        } else if (!std::strcmp(option, "--group"))
            groups.push_back(value);
        else if (!std::strcmp(option, "--stub"))
            stub = value;
        else if (!std::strcmp(option, "--out"))
            out = value;
        else if (!std::strcmp(option, "--search-path"))
            searchPath = value;
        else if (!std::strcmp(option, "--custom-data"))
            customData = value;
        else
            return usage(("unknown option " + std::string(option)).c_str());
    }
    if (stub.empty() || out.empty())
        return usage("pack needs --stub and --out");

    Payload payload = newPayload();
    if (!payload)
        return fail("pack", PAYLOAD_ERROR, "out of memory");
    payload_set_stub_file(payload.get(), str(stub).get());
    if (!searchPath.empty())
        payload_set_search_path(payload.get(), str(searchPath).get());

    // groups first, so files name them whatever the order of the options
    Fields f = newFields();
    for (const char *group : groups) {
        if (!setFields(f, group))
            return fail("pack", PAYLOAD_ERROR, "out of memory");
        if (str_empty(f[0].get()))
            return usage(("a group needs a name: " + std::string(group)).c_str());
        int result = payload_add_group(payload.get(), f[0].get(), f[1].get(), f[2].get(), 0, 0);
        if (result != PAYLOAD_OK)
            return fail("pack", result,
                        "group " + text(f[0].get()) + ": " + payload_last_error(payload.get()));
    }
    for (const char *file : files) {
        if (!setFields(f, file))
            return fail("pack", PAYLOAD_ERROR, "out of memory");
        int result = payload_add_file(payload.get(), f[0].get(), f[1].get(), f[2].get(), 0);
        if (result != PAYLOAD_OK)
            return fail("pack", result,
                        "file " + text(f[0].get()) + " (from " + text(str_empty(f[1].get()) ? f[0].get() : f[1].get())
                            + "): " + payload_last_error(payload.get()));
    }
    if (!customData.empty()) {
        std::vector<char> bytes;
        if (!readFile(customData, &bytes))
            return fail("pack", PAYLOAD_ERROR, "Could not read custom data file " + customData);
        void *area = memory_allocate(bytes.size());
        if (!area)
            return fail("pack", PAYLOAD_ERROR, "out of memory");
        if (!bytes.empty())
            std::memcpy(area, bytes.data(), bytes.size());
        payload_set_custom_data(payload.get(), area, int64_t(bytes.size()));
    }

    // packaging makes OUT.tmp afresh and leaves it after a failure: remove
    // it then, unless what stands there is what stood there before (the
    // packager refused it, a folder say)
    const std::string temporary = out + ".tmp";
    struct stat before, after;
    const bool temporaryExisted = ::lstat(temporary.c_str(), &before) == 0;
    int result = payload_package(payload.get(), str(out).get());
    if (result != PAYLOAD_OK) {
        if (::lstat(temporary.c_str(), &after) == 0 && S_ISREG(after.st_mode)
            && (!temporaryExisted || after.st_dev != before.st_dev || after.st_ino != before.st_ino))
            ::unlink(temporary.c_str());
        return fail("pack", result, payload.get());
    }

    // the packaged program runs like its stub
    Str found(str_init());
    struct stat st;
    Str search = str(searchPath.empty() ? "." : searchPath);
    if (payload_find_file(str(stub).get(), search.get(), found.get()) == PAYLOAD_OK
        && path_stat(found.get(), &st))
        setMode(out, mode_t(st.st_mode & 0777));
    return 0;
}

Payload loaded(const char *command, const std::string &file, int *status)
{
    Payload payload = newPayload();
    if (!payload) {
        *status = fail(command, PAYLOAD_ERROR, "out of memory");
        return payload;
    }
    int result = payload_load(payload.get(), str(file).get());
    if (result != PAYLOAD_OK) {
        *status = fail(command, result, payload.get());
        payload.reset();
    }
    return payload;
}

int list(const std::string &file)
{
    int status = 0;
    Payload payload = loaded("list", file, &status);
    if (!payload)
        return status;
    Str name(str_init()), directory(str_init()), parent(str_init()), group(str_init());
    int64_t files = 0, bytes = 0, mode = 0;
    for (int64_t i = 0; payload_group_entry(payload.get(), i, name.get(), directory.get(),
                                            parent.get(), &files, &bytes)
                        == PAYLOAD_OK;
         i++)
        std::printf("group\t%s\t%lld\t%lld\t%s\t%s\n", text(name.get()).c_str(), (long long)bytes,
                    (long long)files, text(directory.get()).c_str(), text(parent.get()).c_str());
    for (int64_t i = 0;
         payload_file_entry(payload.get(), i, name.get(), group.get(), &bytes, &mode) == PAYLOAD_OK;
         i++)
        std::printf("file\t%s\t%lld\t%s\t%04llo\n", text(name.get()).c_str(), (long long)bytes,
                    text(group.get()).c_str(), (unsigned long long)(mode & 07777));
    return std::fflush(stdout) == 0 ? 0 : fail("list", PAYLOAD_ERROR, "Could not write the list");
}

int unpack(const std::string &file, const std::string &dir, const std::string &name)
{
    int status = 0;
    Payload payload = loaded("unpack", file, &status);
    if (!payload)
        return status;
    int result = payload_unpack(payload.get(), str(name).get(), str(dir).get());
    return result == PAYLOAD_OK ? 0 : fail("unpack", result, payload.get());
}

// The paths below dir that unpacking the whole archive writes, from the
// archive's directory. A file the unpacker refuses writes nothing.
std::vector<std::string> plannedOutputs(payload_t *payload, const std::string &dir)
{
    std::vector<std::string> outputs;
    Str name(str_init()), path(str_init());
    Str target = str(dir);
    for (int64_t i = 0; payload_file_entry(payload, i, name.get(), nullptr, nullptr, nullptr) == PAYLOAD_OK;
         i++) {
        if (payload_output_path(payload, name.get(), target.get(), path.get()) == PAYLOAD_OK)
            outputs.push_back(text(path.get()));
    }
    return outputs;
}

// What an unpack created is known only to the context that unpacked, so
// clean unpacks and then removes exactly what that unpack created. The
// unpack would overwrite a file that was there before, which clean would
// then leave changed: such a file makes clean refuse before it writes
// anything.
int clean(const std::string &file, const std::string &dir)
{
    int status = 0;
    Payload payload = loaded("clean", file, &status);
    if (!payload)
        return status;
    for (const std::string &path : plannedOutputs(payload.get(), dir)) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0)
            return fail("clean", PAYLOAD_EXISTS, path + " is there already");
    }
    Str target = str(dir);
    int result = payload_unpack(payload.get(), nullptr, target.get());
    std::string reason = payload_last_error(payload.get());
    const int removed = payload_clean(payload.get(), nullptr, target.get());
    if (result != PAYLOAD_OK && removed != PAYLOAD_OK)
        reason += std::string("; ") + payload_last_error(payload.get());
    if (result != PAYLOAD_OK)
        return fail("clean", result, reason);
    return removed == PAYLOAD_OK ? 0 : fail("clean", removed, payload.get());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage("no command given");
    const std::string command = argv[1];
    if (command == "pack")
        return pack(argc - 2, argv + 2);
    if (command == "list" && argc == 3)
        return list(argv[2]);
    if (command == "unpack" && (argc == 4 || argc == 5))
        return unpack(argv[2], argv[3], argc == 5 ? argv[4] : "");
    if (command == "clean" && argc == 4)
        return clean(argv[2], argv[3]);
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command != "list" && command != "unpack" && command != "clean")
        return usage(("unknown command " + command).c_str());
    return usage(("wrong use of " + command).c_str());
}
