/*
 * Turns timed runs into medians, ranges and pass or fail lines, and measures child commands, this
 * process's CPU and memory, and the delays of an event loop. options() reads the command line and
 * ends by pinning the process through limit_cpus(): idlest_cpus() picks CPUs from two /proc/stat
 * readings and pin_cpus() applies them, before the benchmark starts its own threads. Figures then
 * go through stats() to the print functions, which return the verdict they print. StallProbe keeps
 * its own state and needs start() before stop().
 */
#include "benchutil.h"

#include <dirent.h>

#include <QFile>
#include <QTemporaryFile>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>

extern char **environ;

namespace benchutil {

// By value because it sorts: the caller's order of runs, which ratio() pairs by, stays as it was.
// An even count averages the two middle values, so 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double median(const QList<double> &v)
{
    return median(std::vector<double>(v.begin(), v.end()));
}

Stats stats(const std::vector<double> &v)
{
    Stats s;
    s.count = int(v.size());
    if (v.empty())
        return s;
    s.median = median(v);
    s.low = *std::min_element(v.begin(), v.end());
    s.high = *std::max_element(v.begin(), v.end());
    return s;
}

QString text(const Stats &s, const char *format)
{
    return QString::asprintf(format, s.median) + QStringLiteral(" (") + QString::asprintf(format, s.low)
         + QStringLiteral("-") + QString::asprintf(format, s.high) + QStringLiteral(")");
}

// The references stay valid together because inserting into a std::map moves no element. The
// result's name must differ from a and b, or clear() would empty a series still to be read. The
// longer series is cut to the shorter: 2, 3, 4 against 4, 3 gives 0.5 and 1. A zero divisor gives
// 0, which keeps the pairs aligned.
Stats Series::ratio(const std::string &name, const std::string &a, const std::string &b)
{
    const std::vector<double> &x = values[a];
    const std::vector<double> &y = values[b];
    std::vector<double> &r = values[name];
    r.clear();
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        r.push_back(y[i] != 0 ? x[i] / y[i] : 0);
    return stats(r);
}

namespace {

bool met(double value, double goal, bool at_most)
{
    return at_most ? value <= goal : value >= goal;
}

} // namespace

// Judged on the median of the per-pair ratios, which need not equal the ratio of the two medians
// printed before it.
bool print_ratio(const char *what, const Stats &a, const Stats &b, const Stats &ratio, double goal, bool at_most,
                 const char *unit, const char *format)
{
    const bool ok = met(ratio.median, goal, at_most);
    printf("%s: %s %s vs %s %s -> ratio %s over %d pairs, goal %s %.2f: %s\n", what, qPrintable(text(a, format)), unit,
           qPrintable(text(b, format)), unit, qPrintable(text(ratio, "%.3f")), ratio.count, at_most ? "<=" : ">=", goal,
           ok ? "met" : "NOT MET");
    fflush(stdout);
    return ok;
}

bool print_goal(const char *what, const Stats &value, double goal, bool at_most, const char *format)
{
    const bool ok = met(value.median, goal, at_most);
    printf("%s: %s over %d runs, goal %s %s: %s\n", what, qPrintable(text(value, format)), value.count,
           at_most ? "<=" : ">=", qPrintable(QString::asprintf(format, goal)), ok ? "met" : "NOT MET");
    fflush(stdout);
    return ok;
}

// Here the worst run decides: runs of 1, 2 and 9 against a limit of 5 have a median of 2 and still
// fail.
bool print_limit(const char *what, const Stats &value, double limit, const char *format)
{
    const bool ok = value.high <= limit;
    printf("%s: worst %s (median %s, best %s) over %d runs, limit %s: %s\n", what,
           qPrintable(QString::asprintf(format, value.high)), qPrintable(QString::asprintf(format, value.median)),
           qPrintable(QString::asprintf(format, value.low)), value.count,
           qPrintable(QString::asprintf(format, limit)), ok ? "met" : "NOT MET");
    fflush(stdout);
    return ok;
}

void print_machine()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    QByteArray avg = load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("?");
    const QList<QByteArray> parts = avg.split(' ');
    printf("machine: %d CPUs allowed of %ld, load average %s %s %s\n", allowed_cpus(), sysconf(_SC_NPROCESSORS_ONLN),
           parts.value(0).constData(), parts.value(1).constData(), parts.value(2).constData());
    fflush(stdout);
}

int allowed_cpus()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return -1;
    return CPU_COUNT(&allowed);
}

namespace {

// Per CPU: busy and total jiffies since boot, from /proc/stat.
std::map<int, std::pair<qint64, qint64>> cpu_times()
{
    std::map<int, std::pair<qint64, qint64>> times;
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return times;
    for (const QByteArray &line : stat.readAll().split('\n')) {
        // Takes cpu0, cpu1 and so on; the summary line has a space after cpu. The size check comes
        // first so that line[3] exists.
        if (!line.startsWith("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        qint64 total = 0;
        for (int i = 1; i < f.size(); ++i)
            total += f[i].toLongLong();
        // Fields 4 and 5 are idle time and time waiting for I/O, both counted as not busy. In
        // "cpu3 10 0 5 80 5" the total is 100 and the busy part 15.
        const qint64 idle = f.value(4).toLongLong() + f.value(5).toLongLong();
        times[f[0].mid(3).toInt()] = {total - idle, total};
    }
    return times;
}

} // namespace

std::vector<int> idlest_cpus(int cpus)
{
    std::vector<int> chosen;
    if (cpus <= 0)
        return chosen;
    // On a shared machine the idlest CPUs, over a quarter of a second.
    const auto before = cpu_times();
    // The counters run since boot, so the present load shows in the difference of two readings.
    // The call blocks for this long.
    usleep(250000);
    const auto after = cpu_times();
    std::vector<std::pair<double, int>> load;
    for (const int c : allowed_cpu_list()) {
        const auto a = before.find(c), b = after.find(c);
        // A CPU missing from a reading, or whose total did not grow, has no usable ratio and
        // counts as fully busy, which sorts it to the end. Otherwise 5 more busy jiffies out of 25
        // more in total give a load of 0.2.
        const bool known = a != before.end() && b != after.end() && b->second.second > a->second.second;
        load.push_back({known ? double(b->second.first - a->second.first) / double(b->second.second - a->second.second)
                              : 1.0,
                        c});
    }
    std::stable_sort(load.begin(), load.end());
    for (int i = 0; i < int(load.size()) && i < cpus; ++i)
        chosen.push_back(load[size_t(i)].second);
    return chosen;
}

namespace {

cpu_set_t cpu_set_of(const std::vector<int> &cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int c : cpus)
        CPU_SET(c, &set);
    return set;
}

} // namespace

bool pin_cpus(const std::vector<int> &cpus, long pid)
{
    if (cpus.empty())
        return false;
    const cpu_set_t chosen = cpu_set_of(cpus);
    // Every thread of the process: an affinity is a thread's own.
    const std::string tasks = pid > 0 ? "/proc/" + std::to_string(pid) + "/task" : std::string("/proc/self/task");
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return sched_setaffinity(pid > 0 ? pid_t(pid) : 0, sizeof(chosen), &chosen) == 0;
    bool all = true;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        // The call stands before "&& all" so that the remaining threads are still pinned after one
        // has failed; the other order would skip them.
        all = sched_setaffinity(pid_t(atol(entry->d_name)), sizeof(chosen), &chosen) == 0 && all;
    }
    closedir(dir);
    return all;
}

// Ascending, and empty if the affinity cannot be read; idlest_cpus() then chooses nothing and
// limit_cpus() pins nothing.
std::vector<int> allowed_cpu_list()
{
    cpu_set_t allowed;
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &allowed))
                cpus.push_back(c);
    return cpus;
}

QString cpu_list(const std::vector<int> &cpus)
{
    QStringList names;
    for (const int c : cpus)
        names << QString::number(c);
    return names.join(QLatin1Char(','));
}

void limit_cpus(int cpus)
{
    // Every thread there is, and what they start from now on: an affinity is
    // inherited by new threads and across fork and exec.
    const std::vector<int> chosen = idlest_cpus(cpus);
    if (!chosen.empty() && pin_cpus(chosen))
        printf("CPUs: %s (the idlest of those allowed), both sides of every pair on them\n",
               qPrintable(cpu_list(chosen)));
    fflush(stdout);
}

Options options(int argc, char **argv, int pairs)
{
    Options o;
    o.pairs = pairs;
    for (int i = 0; i < argc; ++i) {
        // An option needs a word after it and is not looked for in the program's name; a trailing
        // --cpus goes to args like an unknown word.
        const bool valued = i + 1 < argc && i > 0;
        if (valued && std::strcmp(argv[i], "--cpus") == 0)
            o.cpus = std::max(0, std::atoi(argv[++i]));
        else if (valued && std::strcmp(argv[i], "--pairs") == 0)
            o.pairs = std::atoi(argv[++i]);
        else
            o.args.push_back(argv[i]);
    }
    o.args.push_back(nullptr);
    if (o.pairs < 5) {
        fprintf(stderr, "--pairs %d: at least 5 pairs, 5 taken\n", o.pairs);
        o.pairs = 5;
    }
    limit_cpus(o.cpus);
    return o;
}

double process_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double resident_mb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The second field is the resident size in pages: 25600 pages of 4096 bytes are 100 MB.
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

Command run(const QStringList &argv, const QString &stdout_file)
{
    Command result;
    if (argv.isEmpty())
        return result;
    // A child started from here would inherit this process's resident peak at
    // its exec: the peak is taken by /usr/bin/time, whose own child starts small.
    QTemporaryFile peak_file;
    // open() also creates the file, without which fileName() would have no path to pass to -o.
    const bool timed = QFile::exists(QStringLiteral("/usr/bin/time")) && peak_file.open();
    const QStringList command = timed ? QStringList{"/usr/bin/time", "-f", "%M", "-o", peak_file.fileName()} + argv : argv;
    std::vector<QByteArray> words;
    for (const QString &a : command)
        words.push_back(a.toLocal8Bit());
    std::vector<char *> args;
    // By reference, since the pointers must lead into the arrays held by words, which may not
    // change until the spawn is done.
    for (QByteArray &w : words)
        args.push_back(w.data());
    args.push_back(nullptr);

    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    int out_file = -1;
    if (!stdout_file.isEmpty()) {
        out_file = ::open(stdout_file.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out_file < 0)
            return result;
    } else if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        return result;
    }
    if (pipe2(err_pipe, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Close-on-exec keeps the original pipe ends out of the child; the duplicates made on 1 and 2
    // lose that flag and survive.
    posix_spawn_file_actions_adddup2(&actions, out_file >= 0 ? out_file : out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends have to go before reading: while one stays open, read() waits for
    // more instead of reporting the end.
    if (out_file >= 0)
        ::close(out_file);
    if (out_pipe[1] >= 0)
        ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (spawned != 0) {
        if (out_pipe[0] >= 0)
            ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        result.err = "cannot start " + words.front();
        return result;
    }

    // Both pipes drained together, so that neither side blocks on a full one.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    QByteArray *sinks[2] = {&result.out, &result.err};
    // With stdout going to a file the first descriptor is -1, which poll() passes over, and one
    // pipe is left to count down.
    int open_pipes = (out_pipe[0] >= 0 ? 1 : 0) + 1;
    char buffer[65536];
    while (open_pipes > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // A hang-up can come with bytes still in the pipe, so it leads to a read too; the pipe
            // is closed once read() brings nothing more.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof(buffer));
            if (n > 0) {
                sinks[i]->append(buffer, int(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    int status = 0;
    rusage usage{};
    // Comes after the draining, as a child blocked on a full pipe would never end. The usage
    // covers this child and the descendants it waited for, hence also a command run under
    // /usr/bin/time.
    wait4(pid, &status, 0, &usage);
    result.wall = timer.nsecsElapsed() / 1e9;
    result.cpu = double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6 + double(usage.ru_stime.tv_sec)
               + usage.ru_stime.tv_usec / 1e6;
    // For a failing command, time writes a line about the exit status before the figure, so the
    // last line is the one to read.
    result.peak_kib = timed ? peak_file.readAll().trimmed().split('\n').last().toLong() : -1;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

Command run_shell(const QString &line)
{
    return run({QStringLiteral("sh"), QStringLiteral("-c"), line});
}

// A quote cannot be escaped inside single quotes, so it closes them, adds an escaped one and opens
// them again: it's becomes 'it'\''s'.
QString quoted(const QString &word)
{
    QString w = word;
    return QLatin1Char('\'') + w.replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
}

StallProbe::StallProbe(int interval_ms) : interval(interval_ms)
{
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, [this] { tick(); });
}

void StallProbe::start()
{
    longest_ns = 0;
    tick_count = 0;
    stalls_ns.clear();
    clock.start();
    last_ns = 0;
    timer->start();
}

void StallProbe::stop()
{
    // A last tick by hand takes in the stretch since the timer last fired, which would be missed
    // if the loop was blocked right up to stop(). It also adds one to ticks().
    tick();
    timer->stop();
}

void StallProbe::tick()
{
    const qint64 now = clock.nsecsElapsed();
    // At an interval of 2 ms, ticks 9 ms apart are 7 ms late, which is over 5 ms and goes into
    // stalls_ns. An early tick gives a negative value that neither longest_ns nor stalls_ns takes.
    const qint64 late = now - last_ns - qint64(interval) * 1000000;
    last_ns = now;
    ++tick_count;
    if (late > longest_ns)
        longest_ns = late;
    if (late > 5000000)
        stalls_ns.push_back(late);
}

// tick() keeps no lateness of 5 ms or less, so thresholds from 5 ms up give full counts.
int StallProbe::over(double ms) const
{
    return int(std::count_if(stalls_ns.begin(), stalls_ns.end(), [ms](qint64 ns) { return ns > ms * 1e6; }));
}

} // namespace benchutil
