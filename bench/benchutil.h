#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

class QTimer;

// What every benchmark shares: figures of interleaved runs (A B A B ...) with
// their medians and ranges, goals printed against them, commands run with
// their wall and CPU time, CPU clocks, the CPUs a run may use, and the
// longest stall of an event loop.
namespace benchutil {

double median(std::vector<double> v);
double median(const QList<double> &v);

// Median and range of one series of runs.
struct Stats
{
    double median = 0, low = 0, high = 0;
    int count = 0;
};
Stats stats(const std::vector<double> &v);
// "1.234 (1.100-1.400)" with `format` for each figure.
QString text(const Stats &s, const char *format = "%.3f");

// Named series, one figure per pair; the ratio of two series is taken pair by
// pair, so that a load that changes between pairs cancels out.
class Series
{
public:
    void add(const std::string &name, double value) { values[name].push_back(value); }
    const std::vector<double> &operator[](const std::string &name) { return values[name]; }
    Stats of(const std::string &name) { return stats(values[name]); }
    bool has(const std::string &name) const { return values.count(name) && !values.at(name).empty(); }
    // Pair by pair a / b, stored as `name`.
    Stats ratio(const std::string &name, const std::string &a, const std::string &b);

private:
    std::map<std::string, std::vector<double>> values;
};

// Prints "<what>: <a> vs <b> -> ratio r (range) goal <= g: met" on one line,
// `a` and `b` being the medians of the two sides with their ranges (`unit`
// after them). Returns whether the goal is met.
bool print_ratio(const char *what, const Stats &a, const Stats &b, const Stats &ratio, double goal, bool at_most,
                 const char *unit = "s", const char *format = "%.3f");
// One figure against its goal, same wording.
bool print_goal(const char *what, const Stats &value, double goal, bool at_most, const char *format = "%.3f");

// The worst run against a limit never to be passed, same wording.
bool print_limit(const char *what, const Stats &value, double limit, const char *format = "%.3f");

// What every benchmark takes: "--cpus N" keeps the whole process (its threads,
// and the processes it starts, which inherit it) and so both sides of every
// pair on the N idlest CPUs it may use (0: all of them); "--pairs K" the
// interleaved pairs, at least 5. The other words stay in `args`, in order,
// with the program's name first, for the benchmark's own parsing.
struct Options
{
    int cpus = 0;
    int pairs = 5;
    std::vector<char *> args;
    int argc() const { return int(args.size()) - 1; }
    char **argv() { return args.data(); }
};
// Call first thing in main, before any thread starts; prints the CPUs chosen.
Options options(int argc, char **argv, int pairs = 5);

// The machine the figures come from: CPUs allowed, load average.
void print_machine();
// Keeps this thread (and the threads and processes it starts from now on) on
// the `cpus` idlest of the CPUs it may use (all of them for 0).
void limit_cpus(int cpus);
// The `cpus` idlest CPUs of those allowed, idlest first; the CPUs allowed;
// keeping every thread of a process (this one with pid 0), and what it starts
// from now on, on some; those CPUs as "a,b,...".
std::vector<int> idlest_cpus(int cpus);
std::vector<int> allowed_cpu_list();
bool pin_cpus(const std::vector<int> &cpus, long pid = 0);
QString cpu_list(const std::vector<int> &cpus);
int allowed_cpus();

double process_cpu_seconds();   // user + system of the whole process
double thread_cpu_seconds();    // of the calling thread
double resident_mb();

// A command run to its end, stdout and stderr kept (or stdout sent to a file).
struct Command
{
    int exit_code = -1;   // -1: not started or ended by a signal
    double wall = 0;      // seconds from start to end
    double cpu = 0;       // user + system, its own and its waited-for children's
    long peak_kib = 0;    // largest resident set of the process or a child (KiB), -1 unknown
    QByteArray out, err;
    bool ok() const { return exit_code == 0; }
};
Command run(const QStringList &argv, const QString &stdout_file = QString());
// A shell pipeline, "sh -c <line>".
Command run_shell(const QString &line);
// Single quotes for the shell.
QString quoted(const QString &word);

// How late an event loop turns: a precise timer at `interval_ms` on the
// thread of the probe; the longest gap between two ticks, less the interval,
// is the longest stretch the loop was busy elsewhere.
class StallProbe : public QObject
{
public:
    explicit StallProbe(int interval_ms = 2);
    void start();
    void stop();
    double longest_ms() const { return longest_ns / 1e6; }
    // Stretches busier than `ms`, counted while running.
    int over(double ms) const;
    qint64 ticks() const { return tick_count; }

private:
    void tick();

    QTimer *timer = nullptr;
    QElapsedTimer clock;
    int interval = 2;
    qint64 last_ns = 0;
    qint64 longest_ns = 0;
    qint64 tick_count = 0;
    std::vector<qint64> stalls_ns;
};

} // namespace benchutil
