// crashpad_handler: waits on the socket that its client handed it and, for each
// crash the client reports, writes a dump and its metadata file into the
// database: first under "new/", then moved into "pending/" when complete.
// The dump holds the crashed thread's registers and frames scrubbed of data
// (stackcapture.h), the module map and the process status.
//
//   crashpad_handler --database=DIR --metrics-dir=DIR --initial-client-fd=N [--no-upload]
#include "crashmessage.h"
#include "stackcapture.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Enough for the frames of a deep event loop; the copy ends at the stack top.
constexpr size_t kStackBytes = 256 * 1024;

// Loops because a read from a socket may bring fewer bytes than asked for, and a signal may
// interrupt it. False covers an error and an end of input alike, and data may then be partly
// filled, so callers must not use it.
bool readAll(int fd, void *data, size_t length)
{
    char *bytes = static_cast<char *>(data);
    while (length > 0) {
        const ssize_t got = ::read(fd, bytes, length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        length -= size_t(got);
    }
    return true;
}

// The parent has to exist already, so main() makes the database before its subdirectories. EEXIST
// is also what mkdir gives for a plain file of that name, hence the stat that accepts only a
// directory.
bool makeDir(const std::string &path)
{
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

std::string randomId()
{
    unsigned char bytes[16] = {};
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        readAll(fd, bytes, sizeof(bytes));
        ::close(fd);
    }
    // These two lines stamp the version 4 and variant bits of a random UUID: 0xff in byte 6
    // becomes 0x4f, and 0xff in byte 8 becomes 0xbf.
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    // 32 hex digits, 4 hyphens and the terminating null make 37.
    char text[37];
    std::snprintf(text, sizeof(text),
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                  bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Reads until read() returns 0, since files under /proc report no useful size beforehand. A file
// that cannot be opened, for example because the process is gone, gives an empty string.
std::string readProcFile(int pid, const char *name)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    std::string content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return content;
    char buffer[8192];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof(buffer))) > 0)
        content.append(buffer, size_t(got));
    ::close(fd);
    return content;
}

std::string programOf(int pid)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char target[4096];
    // readlink() does not terminate what it writes, so the string is built from the returned
    // length.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

// Each line starts with the 16-digit address of its first byte and holds 32 bytes. With base
// 0x1000, byte 32 starts a second line labelled 0x1020. The newline goes in front of every line
// but the first, and one more closes the block.
void appendHex(std::string &out, const unsigned char *bytes, size_t length, uint64_t base)
{
    char line[32];
    for (size_t i = 0; i < length; ++i) {
        if (i % 32 == 0) {
            std::snprintf(line, sizeof(line), "%s%016llx ", i ? "\n" : "", (unsigned long long)(base + i));
            out += line;
        }
        std::snprintf(line, sizeof(line), "%02x", bytes[i]);
        out += line;
    }
    out += '\n';
}

// The crashed process must still exist while this runs, since its maps, stat, status and stack are
// read from the live process. main() sends CrashWritten only after the report made from this text
// is complete.
std::string dumpText(const CrashMessage &message)
{
    char line[256];
    std::string out = "LUMORA-MINIDUMP 1\n";
    std::snprintf(line, sizeof(line),
                  "pid: %d\ntid: %d\nsignal: %d (%s)\ncode: %d\naddress: 0x%llx\npc: 0x%llx\nsp: 0x%llx\ntime: %lld\n",
                  message.pid, message.tid, message.signal, strsignal(message.signal), message.code,
                  (unsigned long long)message.address, (unsigned long long)message.pc,
                  (unsigned long long)message.sp, (long long)message.time_sec);
    out += line;
    out += "program: " + programOf(message.pid) + "\n";

    const std::string maps = readProcFile(message.pid, "maps");
    const std::vector<Mapping> mappings = parseMappings(maps);
    // The thread's own frames only, read before anything is written out.
    static unsigned char stack[kStackBytes];
    size_t stackLength = 0;
    // Rounds down to a multiple of 8, so that the words scrubWords() tests are the aligned stack
    // slots: an sp of 0x1005 gives 0x1000.
    const uint64_t base = message.sp & ~uint64_t(7);
    if (base != 0) {
        // On Linux the main thread is the one whose thread id equals the process id.
        const uint64_t top = stackTop(message.tid == message.pid, base, message.thread_pointer, mappings,
                                      readProcFile(message.pid, "stat"));
        // stackTop() returns 0 when nothing may be copied, which makes wanted 0. Otherwise the
        // buffer sets the limit: 8 KiB of frames are read whole, while of 1 MiB only the 256 KiB
        // nearest sp are.
        const uint64_t wanted = top > base ? std::min<uint64_t>(top - base, sizeof(stack)) : 0;
        struct iovec local = {stack, size_t(wanted)};
        // This address belongs to the crashed process and means nothing here; only
        // process_vm_readv() may use it.
        struct iovec remote = {reinterpret_cast<void *>(uintptr_t(base)), size_t(wanted)};
        const ssize_t got = wanted ? ::process_vm_readv(message.pid, &local, 1, &remote, 1, 0) : 0;
        // A failed read leaves no stack but the dump is still written. A short count is cut to
        // whole words, so 4099 bytes become 4096.
        stackLength = got > 0 ? size_t(got) & ~size_t(7) : 0;
        // The range ends where the copied bytes end, not at top, so a pointer to a part of the
        // stack that was not copied is scrubbed too.
        scrubWords(stack, stackLength, base, base + stackLength, mappings);
    }

    out += "--- context\n";
    // The size comes in over the socket, so it is capped at the array's size before it serves as a
    // copy length.
    size_t contextSize = message.context_size;
    if (contextSize > sizeof(message.context))
        contextSize = sizeof(message.context);
    unsigned char context[sizeof(message.context)];
    std::memcpy(context, message.context, contextSize);
    // Runs after the stack was read because it needs the same range: a frame pointer into the
    // copied stack survives. With no stack the range is empty, and only code addresses and the
    // control registers remain.
    scrubWords(context, contextSize, base, base + stackLength, mappings, isControlRegister);
    appendHex(out, context, contextSize, 0);
    out += "--- stack\n";
    if (stackLength > 0)
        appendHex(out, stack, stackLength, base);
    out += "--- maps\n";
    // The text parsed above is written rather than read anew, so the listed modules are the ones
    // the words were checked against.
    out += maps;
    out += "--- status\n";
    out += readProcFile(message.pid, "status");
    return out;
}

// O_EXCL makes an existing file a failure and leaves it untouched. Once the file is created, any
// later failure removes it, so a file that remains after this returned is complete and flushed to
// disk.
bool writeNewFile(const std::string &path, const std::string &content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char *bytes = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        bytes += written;
        left -= size_t(written);
    }
    // The call stands before "&& ok" so that it runs even after a failed write; the other way
    // round, close() would be skipped and the descriptor would leak.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

// The dump is written under new/, its metadata under pending/, and a rename then makes the dump
// appear in pending/ in one step. Whoever scans pending/ for .dmp files thus never meets a
// half-written one. If a later step fails, both names are removed; unlinking one that is already
// gone does no harm.
bool writeReport(const std::string &database, const CrashMessage &message)
{
    const std::string id = randomId();
    const std::string fresh = database + "/new/" + id + ".dmp";
    const std::string dump = database + "/pending/" + id + ".dmp";
    const std::string meta = database + "/pending/" + id + ".meta";
    if (!writeNewFile(fresh, dumpText(message)))
        return false;
    char text[256];
    std::snprintf(text, sizeof(text), "id=%s\npid=%d\nsignal=%d\ntime=%lld\nuploaded=0\n", id.c_str(), message.pid,
                  message.signal, (long long)message.time_sec);
    // The metadata first: a finished dump always has it beside it.
    if (!writeNewFile(meta, text) || ::rename(fresh.c_str(), dump.c_str()) != 0) {
        ::unlink(meta.c_str());
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
}

// A prefix match: "--database=/tmp/db" against "--database=" yields "/tmp/db". Without a match
// value keeps what it had, which lets main() chain the calls.
bool valueOf(const char *argument, const char *option, std::string &value)
{
    const size_t length = std::strlen(option);
    if (std::strncmp(argument, option, length) != 0)
        return false;
    value = argument + length;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string database, metrics, fdText;
    for (int i = 1; i < argc; ++i) {
        std::string ignored;
        // The bare "--" must come last, since it matches every long option. It accepts those not
        // named here, such as --no-upload, and drops their text; only an argument without two
        // leading dashes is refused.
        if (!valueOf(argv[i], "--database=", database) && !valueOf(argv[i], "--metrics-dir=", metrics)
            && !valueOf(argv[i], "--initial-client-fd=", fdText) && !valueOf(argv[i], "--", ignored)) {
            std::fprintf(stderr, "crashpad_handler: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (database.empty() || fdText.empty()) {
        std::fprintf(stderr, "usage: crashpad_handler --database=DIR --metrics-dir=DIR --initial-client-fd=N\n");
        return 2;
    }
    const int client = std::atoi(fdText.c_str());
    // Writing to a closed pipe, such as stderr, then fails with an error instead of ending the
    // handler.
    std::signal(SIGPIPE, SIG_IGN);
    if (!makeDir(database) || !makeDir(database + "/new") || !makeDir(database + "/pending")
        || (!metrics.empty() && !makeDir(metrics))) {
        std::fprintf(stderr, "crashpad_handler: cannot use the database %s\n", database.c_str());
        return 1;
    }
    // Sent only once the directories exist, so a client that has received this byte can count on
    // them.
    const char ready = CrashReady;
    if (::send(client, &ready, 1, MSG_NOSIGNAL) != 1)
        return 1;

    CrashMessage message;
    // Messages are raw structs of a fixed size, so client and handler must agree on the layout of
    // CrashMessage. The loop ends when the client closes its end.
    while (readAll(client, &message, sizeof(message))) {
        // The stream has no marks to find the next message by, so after a wrong magic nothing that
        // follows can be trusted to line up.
        if (std::memcmp(message.magic, CrashMessage::Magic, sizeof(message.magic)) != 0)
            break;
        if (writeReport(database, message)) {
            const char written = CrashWritten;
            ::send(client, &written, 1, MSG_NOSIGNAL);
        }
    }
    return 0;
}
