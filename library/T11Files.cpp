// T11: file checksum, the library log, running a program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "library/T11FormMsg.h"
#include "library/T60.h"
#include "library/T11.h"

#include "library/T11Text.h"

// Computes a file's CRC-32 with zlib, appends lines to text files and to the library log, matches
// a path's letter case to what is on disk, and starts programs through posix_spawn. Paths go
// through FixPathDelimiters first. The checksum shows its open and read failures to the user
// through ShowError, while appends throw std::system_error. A program's parameters are split into
// argv by SplitParams, and WaitForExit collects its exit either inline or from a detached thread;
// environ supplies the environment every spawned program gets.
extern char** environ;

// Walks the path one component at a time. A component that does not exist as spelled is replaced
// by a case-insensitive match in the directory resolved so far, taking the smallest name when
// several match. Once a component has no match, parentExists stays false and the rest is copied
// unchanged. For example, /home/User/DOCS/a.txt on a disk holding /home/user/docs/a.txt comes back
// as the latter; empty, . and .. components are kept as written.
std::string ResolvePathCase(std::string_view Path)
{
    namespace fs = std::filesystem;
    const std::string path = FixPathDelimiters(Path);
    std::string resolved;
    size_t from = 0;
    if (!path.empty() && path[0] == '/') {
        resolved = "/";
        from = 1;
    }
    bool parentExists = true;
    // The bound includes path.size(), so a last component, or the empty one after a trailing
    // slash, is still visited; from then passes the end and the loop stops.
    while (from <= path.size()) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos) slash = path.size();
        std::string name = path.substr(from, slash - from);
        if (!name.empty() && name != "." && name != ".." && parentExists) {
            const std::string parent = resolved.empty() ? "." : resolved;
            std::error_code ec;
            if (!fs::exists(fs::path(resolved + name), ec)) {
                std::string found;
                // A directory that cannot be listed sets ec and yields no entries, so the
                // component counts as missing.
                for (const auto& entry : fs::directory_iterator(parent, ec)) {
                    const std::string candidate = entry.path().filename().string();
                    if (t11text::SameTextNoCase(candidate, name) && (found.empty() || candidate < found))
                        found = candidate;
                }
                if (found.empty())
                    parentExists = false;
                else
                    name = found;
            }
        }
        resolved += name;
        if (slash < path.size()) resolved += '/';
        from = slash + 1;
    }
    return resolved;
}

uint32_t FileCRC32(const std::string& FileName)
{
    const std::string path = FixPathDelimiters(FileName);
    uLong crc = crc32(0L, Z_NULL, 0);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ShowError("Cannot open file \"" + path + "\". " + std::strerror(errno));
        return ~uint32_t(crc);
    }
    std::vector<unsigned char> block(32768);
    for (;;) {
        const ssize_t n = read(fd, block.data(), block.size());
        // A read interrupted by a signal is retried and is not treated as an error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            ShowError("Read error on file \"" + path + "\". " + std::strerror(err));
            // The register as it stood, before the final complement.
            return ~uint32_t(crc);
        }
        if (n == 0) break;
        crc = crc32(crc, block.data(), uInt(n));
    }
    close(fd);
    return uint32_t(crc);
}

namespace {
std::mutex GLogMutex;
}

void AppendTextLine(const std::string& FileName, const std::string& Line)
{
    const std::string path = FixPathDelimiters(FileName);
    const std::string text = Line + "\n";
    // The mutex orders appends from this process's threads; the file is opened and closed again
    // for every line.
    std::lock_guard lock(GLogMutex);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot open \"" + path + "\"");
    // One write per line: O_APPEND keeps it whole even against other processes.
    size_t done = 0;
    // write may take fewer bytes than asked, so the rest is written in further calls; a write of
    // zero bytes is reported as EIO.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n == 0 ? EIO : errno;
            close(fd);
            throw std::system_error(err, std::generic_category(), "Cannot write \"" + path + "\"");
        }
        done += size_t(n);
    }
    if (close(fd) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot write \"" + path + "\"");
}

void AppendLogLine(const std::string& Text)
{
    // A negative LogIndent counts as no indentation; otherwise the line starts with that many
    // spaces.
    AppendTextLine(LogFile, std::string(size_t(std::max(LogIndent, 0)), ' ') + Text);
}

namespace {

// Parameters split as a command line: blanks separate, double quotes group, \" is a quote.
std::vector<std::string> SplitParams(const std::string& Params)
{
    // For example, the text a "b c" \"d gives three arguments: a, b c and "d. A pair of quotes
    // with nothing between them still gives an empty argument because it sets inArg; a backslash
    // not followed by a quote stays literal.
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < Params.size(); ++i) {
        const char c = Params[i];
        if (c == '\\' && i + 1 < Params.size() && Params[i + 1] == '"') {
            current += '"';
            inArg = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArg) args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(std::move(current));
    return args;
}

// Returns the program's exit status, or -1 when a signal ended it or waitpid fails with anything
// but EINTR.
int WaitForExit(pid_t Pid)
{
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(Pid, &status, 0);
        if (r == Pid) break;
        if (r < 0 && errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunAndWait(const std::string& FileName, const std::string& Params, bool Wait)
{
    const std::string program = FixPathDelimiters(FileName);
    std::vector<std::string> args = SplitParams(Params);
    // The program path becomes argv[0]; the argv pointers point into args, which outlives the
    // posix_spawn call.
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // No open file of the server but the standard three goes to the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so program must name the file itself.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // -1 comes back when the program cannot be started and also when it is not waited for;
    // otherwise the result is WaitForExit's.
    if (rc != 0) return -1;
    if (!Wait) {
        // The program runs on; a watcher reaps it when it ends so it leaves no zombie.
        std::thread([pid] { WaitForExit(pid); }).detach();
        return -1;
    }
    return WaitForExit(pid);
}
