#include "SettingsFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Readable(const struct stat& Info) {
    return S_ISREG(Info.st_mode) && Info.st_size >= 0 &&
           static_cast<std::size_t>(Info.st_size) <= MaxSettingsBytes;
}

std::optional<std::string> ReadAll(int Fd) {
    std::string Text;
    char Chunk[4096];
    for (;;) {
        const ssize_t Got = read(Fd, Chunk, sizeof Chunk);
        if (Got == 0)
            return Text;
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        // It grew since it was looked at.
        if (Text.size() + static_cast<std::size_t>(Got) > MaxSettingsBytes)
            return std::nullopt;
        Text.append(Chunk, static_cast<std::size_t>(Got));
    }
}

} // namespace

std::optional<std::string> ReadSettingsFile(const std::string& Path) {
    struct stat Info {};
    if (stat(Path.c_str(), &Info) != 0)
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    // Not even opened otherwise: opening a FIFO or a device may block, or
    // do something of its own.
    if (!Readable(Info))
        return std::nullopt;
    const int Fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        return std::nullopt;
    // Whatever took the file's place meanwhile is judged again.
    std::optional<std::string> Text;
    if (fstat(Fd, &Info) == 0 && Readable(Info))
        Text = ReadAll(Fd);
    close(Fd);
    return Text;
}

std::string DefaultSettingsFileName() {
    std::string Home;
    if (const char* Value = std::getenv("HOME"); Value && *Value)
        Home = Value;
    // Without HOME, the password database still knows where home is.
    else if (const passwd* Entry = getpwuid(getuid()); Entry && Entry->pw_dir && *Entry->pw_dir)
        Home = Entry->pw_dir;
    if (Home.empty())
        return {};
    if (Home.back() != '/')
        Home += '/';
    std::string Program = "emberlyn";
    char Link[4096];
    if (const ssize_t Size = readlink("/proc/self/exe", Link, sizeof Link - 1); Size > 0) {
        const std::string_view Path(Link, static_cast<std::size_t>(Size));
        Program = std::string(Path.substr(Path.rfind('/') + 1));
    }
    return Home + '.' + Program;
}
