/*
 * Reports a crash of this process through a separate handler process, over a Unix stream socket.
 * StartHandler spawns that program with one end of a socket pair, waits for its ready byte, then
 * stores the other end in g_socket and installs the signal handlers. On a fatal signal the first
 * crashing thread fills the static g_message, sends it and waits for the written byte; the signal
 * is then raised again with its default action. g_socket must be set before the handlers go in,
 * because onFatalSignal uses it unchecked.
 */
#include "crashclient.h"

#include "crashmessage.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kReadyTimeoutMs = 5000;
constexpr int kDumpTimeoutMs = 10000;
constexpr size_t kAltStackSize = 64 * 1024;
// The first number after stdin, stdout and stderr. The handler is told it through
// --initial-client-fd.
constexpr int kClientFd = 3;

int g_socket = -1;
// 0 until a thread crashes. A thread id is never 0, so swapping 0 for a tid succeeds once and
// picks the one thread that reports.
std::atomic<int> g_crashingThread{0};
// Static, so that the signal path needs no allocation. Only the thread that won g_crashingThread
// writes to it.
CrashMessage g_message;
// The signal stack of the thread that installs the handlers.
alignas(16) char g_altStack[kAltStackSize];

// Waits for one reply byte; async-signal-safe.
bool waitReply(int fd, char expected, int timeoutMs)
{
    struct pollfd entry = {fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    char reply = 0;
    ssize_t got;
    do {
        got = ::read(fd, &reply, 1);
    } while (got < 0 && errno == EINTR);
    // A peer that closed its end makes poll return and read give 0, so a dead handler ends the
    // wait early with false.
    return got == 1 && reply == expected;
}

bool sendAll(int fd, const void *data, size_t length)
{
    const char *bytes = static_cast<const char *>(data);
    while (length > 0) {
        // A stream socket may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
        // closed peer into an error return instead of a SIGPIPE.
        const ssize_t sent = ::send(fd, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= size_t(sent);
    }
    return true;
}

uint64_t threadPointer()
{
    uint64_t pointer = 0;
#if defined(__x86_64__)
    // On x86-64 Linux the word at fs:0 holds the thread control block's own address, which is the
    // thread pointer.
    asm volatile("mov %%fs:0, %0" : "=r"(pointer));
#elif defined(__aarch64__)
    asm volatile("mrs %0, tpidr_el0" : "=r"(pointer));
#endif
    return pointer;
}

void fillContext(const void *context)
{
    g_message.pc = 0;
    g_message.sp = 0;
    g_message.context_size = 0;
    if (!context)
        return;
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    g_message.pc = uint64_t(uc->uc_mcontext.gregs[REG_RIP]);
    g_message.sp = uint64_t(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    g_message.pc = uint64_t(uc->uc_mcontext.pc);
    g_message.sp = uint64_t(uc->uc_mcontext.sp);
#endif
    size_t size = sizeof(uc->uc_mcontext);
    // Where the machine context is larger than the 1024-byte array, only its leading bytes are
    // sent; context_size says how many are valid.
    if (size > sizeof(g_message.context))
        size = sizeof(g_message.context);
    __builtin_memcpy(g_message.context, &uc->uc_mcontext, size);
    g_message.context_size = uint32_t(size);
}

// Restoring SIG_DFL first keeps the raised signal from entering onFatalSignal again. The process
// then ends by the original signal, which its parent can see in the exit status.
void dieWithDefault(int signo)
{
    struct sigaction action;
    __builtin_memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signo, &action, nullptr);
    // Still blocked inside the handler: delivered with the default action on return.
    ::raise(signo);
}

void onFatalSignal(int signo, siginfo_t *info, void *context)
{
    const int tid = int(::syscall(SYS_gettid));
    int expected = 0;
    // A failed exchange loads the holder's tid into expected, which gives three cases. The winner
    // reports; a different thread waits below; a thread that finds its own tid has faulted again
    // while reporting and goes straight to the default action.
    if (g_crashingThread.compare_exchange_strong(expected, tid)) {
        __builtin_memcpy(g_message.magic, CrashMessage::Magic, sizeof(g_message.magic));
        g_message.pid = int32_t(::getpid());
        g_message.tid = tid;
        g_message.signal = signo;
        g_message.code = info ? info->si_code : 0;
        g_message.address = info ? uint64_t(reinterpret_cast<uintptr_t>(info->si_addr)) : 0;
        struct timespec now = {0, 0};
        ::clock_gettime(CLOCK_REALTIME, &now);
        g_message.time_sec = now.tv_sec;
        g_message.thread_pointer = threadPointer();
        fillContext(context);
        if (sendAll(g_socket, &g_message, sizeof(g_message)))
            waitReply(g_socket, CrashWritten, kDumpTimeoutMs);
    } else if (expected != tid) {
        // Another thread is writing its dump: let it finish, the process ends with it.
        struct timespec wait = {kDumpTimeoutMs / 1000, 0};
        // nanosleep stores the time left in wait, so an interrupted sleep resumes instead of
        // starting the 10 seconds over.
        while (::nanosleep(&wait, &wait) < 0 && errno == EINTR) {
        }
    }
    dieWithDefault(signo);
}

bool installHandlers()
{
    // After a stack overflow the thread's own stack has no room for a handler frame. SA_ONSTACK
    // below makes the handler run on this memory instead.
    stack_t stack;
    __builtin_memset(&stack, 0, sizeof(stack));
    stack.ss_sp = g_altStack;
    stack.ss_size = kAltStackSize;
    ::sigaltstack(&stack, nullptr);

    for (int signo : kFatalSignals) {
        struct sigaction action;
        __builtin_memset(&action, 0, sizeof(action));
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        if (::sigaction(signo, &action, nullptr) != 0)
            return false;
    }
    return true;
}

pid_t spawnHandler(const QByteArray &path, const QList<QByteArray> &arguments, int clientEnd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so descriptor 3 survives the exec while clientEnd
    // closes by itself.
    posix_spawn_file_actions_adddup2(&actions, clientEnd, kClientFd);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The signal mask and ignored signals carry over an exec. The child starts with nothing
    // blocked and these five at their defaults; SIGPIPE, for one, is ignored here once CurlTls has
    // set up a transfer.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signo : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&defaults, signo);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    // Out of the terminal's process group: a Ctrl+C does not stop the handler first.
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);

    // argv only borrows pointers: path and arguments must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.constData()));
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : -1;
}

} // namespace

bool CrashClient::StartHandler(const QString &handler, const QString &database, const QString &metrics)
{
    // A second call keeps the running handler and ignores the new arguments.
    if (g_socket >= 0)
        return true;
    const QFileInfo info(handler);
    if (!info.isFile() || !info.isExecutable())
        return false;

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    // Keep the child's end away from the descriptor number it gets in the handler.
    const int clientEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    ::close(ends[1]);
    if (clientEnd < 0) {
        ::close(ends[0]);
        return false;
    }

    const QList<QByteArray> arguments = {
        "--database=" + QFile::encodeName(database),
        "--metrics-dir=" + QFile::encodeName(metrics),
        "--no-upload",
        "--initial-client-fd=" + QByteArray::number(kClientFd),
    };
    const pid_t pid = spawnHandler(QFile::encodeName(info.absoluteFilePath()), arguments, clientEnd);
    ::close(clientEnd);
    // This process has already closed its copy of the child's end, so a child that exits early
    // shows up as end of file rather than costing the full 5000 ms.
    if (pid <= 0 || !waitReply(ends[0], CrashReady, kReadyTimeoutMs)) {
        // waitpid collects the killed child, which would otherwise stay behind as a zombie.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(ends[0]);
        return false;
    }
    // Lets the handler read this process's memory where ptrace is restricted.
    ::prctl(PR_SET_PTRACER, pid, 0, 0, 0);
    g_socket = ends[0];
    if (!installHandlers()) {
        ::close(g_socket);
        g_socket = -1;
        return false;
    }
    return true;
}

bool CrashClient::IsActive()
{
    return g_socket >= 0;
}
