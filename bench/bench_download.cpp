// Recording download against the command-line tools on loopback:
//   WZDownload_thread vs `curl -s -o`, with and without the SHA-256 check
//   (`curl -s -o f && openssl dgst -sha256 f`, one shell command timed whole),
//   and ArchiveExtractor vs `bsdtar -xf` (with the archive item's flush and
//   digest: `sync` and `openssl dgst -sha256` of the files). The digest tool
//   is openssl's, the fastest SHA-256 at hand (sha256sum takes five times
//   longer here and would flatter the program). The program's side runs in
//   this process, the tools as processes timed from start to end (their
//   start-up, a few milliseconds, is left in: small beside seconds of work).
// Interleaved pairs (thread, tool, thread, tool ...), medians, ranges and the
// ratios against their goals.
// Usage: bench_download [--cpus N] [--pairs K] [fetch MiB=1024] [extract MiB=1024]
#include "archiveextractor.h"
#include "benchutil.h"
#include "korvanesim.h"
#include "simdownloads.h"
#include "wzdownload_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {
double run_tool(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, args);
    process.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

double run_thread(const QString &url, const QString &target, bool hash, QByteArray *digest = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    WZDownload_thread thread(url, target);
    thread.set_hash_output(hash);
    thread.start();
    thread.wait();
    // The digest is taken while writing, as the archive item uses it.
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (digest)
        *digest = thread.written_sha256().toLatin1();
    return seconds;
}


QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint64 x = 88172645463325252ull;
    auto *words = reinterpret_cast<quint64 *>(bytes.data());
    for (qint64 i = 0; i < size / 8; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        words[i] = x;
    }
    return bytes;
}
}

int main(int argc, char **argv)
{
    benchutil::Options o = benchutil::options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    const int pairs = o.pairs;
    QCoreApplication app(argc, argv);
    benchutil::print_machine();
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 extractMib = argc > 2 ? QByteArray(argv[2]).toLongLong() : 1024;
    KorvaneSim::Options options;
    options.ownThread = true;
    options.https = false;
    KorvaneSim sim(options);
    if (!sim.start()) {
        std::fprintf(stderr, "sim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    SimDownloads files(sim);
    files.addFile(QStringLiteral("big.bin"), pattern(mib * 1024 * 1024));
    const QString url = sim.httpUrl(QStringLiteral("/wzdownload/big.bin")).toString();
    QTemporaryDir tmp;
    curl_global_init(CURL_GLOBAL_DEFAULT);

    const QString curlFile = tmp.filePath("curl.bin"), threadFile = tmp.filePath("thread.bin");
    const QString curlSum = QStringLiteral("curl -s -o %1 %2 && openssl dgst -sha256 -r %1")
                                .arg(benchutil::quoted(curlFile), benchutil::quoted(url));
    std::printf("fetch %lld MiB; fetch + SHA-256 against: %s; %d pairs\n", mib,
                qPrintable(QStringLiteral("curl -s -o f <url> && openssl dgst -sha256 -r f")), pairs);
    benchutil::Series v;
    bool digests = true;
    for (int pair = 0; pair < pairs; ++pair) {
        v.add("thread", run_thread(url, threadFile, false));
        v.add("curl", run_tool(QStringLiteral("curl"), {"-s", "-o", curlFile, url}));
        QByteArray ours;
        v.add("thread sum", run_thread(url, threadFile, true, &ours));
        const benchutil::Command theirs = benchutil::run_shell(curlSum);
        v.add("curl sum", theirs.wall);
        digests = digests && theirs.ok() && theirs.out.startsWith(ours.toLower()) && !ours.isEmpty();
        std::printf("pair %d: thread %.3f s, curl %.3f s; with SHA-256: thread %.3f s, curl + openssl %.3f s\n",
                    pair + 1, v["thread"].back(), v["curl"].back(), v["thread sum"].back(), v["curl sum"].back());
        fflush(stdout);
    }
    std::printf("digests: %s\n", digests ? "the thread's equal openssl's" : "DIFFERENT");
    bool met = benchutil::print_ratio("fetch / curl -s -o (time)", v.of("thread"), v.of("curl"),
                                      v.ratio("ratio", "thread", "curl"), 1.10, true);
    met = benchutil::print_ratio("fetch + SHA-256 / curl -s -o + openssl dgst -sha256 (time)", v.of("thread sum"),
                                 v.of("curl sum"), v.ratio("sum ratio", "thread sum", "curl sum"), 1.10, true)
       && met;
    QFile::remove(tmp.filePath("curl.bin"));
    QFile::remove(tmp.filePath("thread.bin"));

    files.addFile(QStringLiteral("big.bin"), QByteArray()); // its memory back

    // Extraction of a generated tar of 16 files, written one entry at a time.
    const QByteArray part = pattern(extractMib * 1024 * 1024 / 16);
    const QString archive = tmp.filePath("a.tar");
    QStringList names;
    {
        QFile out(archive);
        out.open(QIODevice::WriteOnly);
        for (int i = 0; i < 16; ++i) {
            names << QStringLiteral("d/f%1.wzvideo").arg(i);
            out.write(SimDownloads::tar({{names.last(), part}}).chopped(1024)); // without the end blocks
        }
        out.write(QByteArray(1024, '\0'));
    }
    // Each run starts with no output of an earlier one, nothing dirty to write back.
    const auto fresh = [&](const QString &name) {
        QDir(tmp.filePath(QStringLiteral("ours"))).removeRecursively();
        QDir(tmp.filePath(QStringLiteral("bsdtar"))).removeRecursively();
        run_tool(QStringLiteral("sync"), {});
        QDir().mkpath(tmp.filePath(name));
        return tmp.filePath(name);
    };
    const auto extractor = [&](bool asTheItem) {
        const QString dest = fresh(QStringLiteral("ours"));
        QElapsedTimer timer;
        timer.start();
        ArchiveExtractor extractor(archive, dest);
        extractor.setHashFiles(asTheItem);
        extractor.setSyncToDisk(asTheItem);
        extractor.startExtraction();
        return timer.nsecsElapsed() / 1e9;
    };
    const auto tools = [&](bool asTheItem) {
        const QString dest = fresh(QStringLiteral("bsdtar"));
        double seconds = run_tool(QStringLiteral("bsdtar"), {"-xf", archive, "-C", dest});
        if (asTheItem) {
            QStringList paths;
            for (const QString &name : names)
                paths << dest + QLatin1Char('/') + name;
            seconds += run_tool(QStringLiteral("sync"), paths);
            seconds += run_tool(QStringLiteral("openssl"), QStringList{"dgst", "-sha256"} + paths);
        }
        return seconds;
    };
    for (int pair = 0; pair < pairs; ++pair) {
        v.add("bsdtar", tools(false));
        v.add("extractor", extractor(false));
        v.add("bsdtar full", tools(true));
        v.add("extractor full", extractor(true));
        std::printf("pair %d: extractor %.3f s, bsdtar %.3f s; with flush and SHA-256: extractor %.3f s, tools %.3f s\n",
                    pair + 1, v["extractor"].back(), v["bsdtar"].back(), v["extractor full"].back(),
                    v["bsdtar full"].back());
        fflush(stdout);
    }
    std::printf("extract %lld MiB in 16 files\n", extractMib);
    met = benchutil::print_ratio("extract / bsdtar -xf (time)", v.of("extractor"), v.of("bsdtar"),
                                 v.ratio("extract ratio", "extractor", "bsdtar"), 1.10, true)
       && met;
    met = benchutil::print_ratio("extract + flush + SHA-256 (as the archive item runs it) / bsdtar -xf + sync + "
                                 "openssl dgst -sha256 (time)",
                                 v.of("extractor full"), v.of("bsdtar full"),
                                 v.ratio("extract full ratio", "extractor full", "bsdtar full"), 1.10, true)
       && met;
    curl_global_cleanup();
    return met && digests ? 0 : 1;
}
