// Recording download against the command-line tools on loopback:
//   WZDownload_thread vs `curl -s -o`, with and without the SHA-256 check
//   (curl then `openssl dgst -sha256`), and ArchiveExtractor vs `bsdtar -xf`.
// Usage: bench_download [fetch MiB=1024] [extract MiB=1024]
#include "archiveextractor.h"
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

double run_thread(const QString &url, const QString &target, bool hash)
{
    QElapsedTimer timer;
    timer.start();
    WZDownload_thread thread(url, target);
    thread.set_hash_output(hash);
    thread.start();
    thread.wait();
    // The digest is taken while writing, as the archive item uses it.
    if (hash)
        std::printf("  digest %s\n", qPrintable(thread.written_sha256().left(16)));
    return timer.nsecsElapsed() / 1e9;
}

// The best of three runs: loopback timings wander.
template<typename F>
double best_of(F run)
{
    double best = run();
    for (int i = 0; i < 2; ++i)
        best = qMin(best, run());
    return best;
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
    QCoreApplication app(argc, argv);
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

    const double curl = best_of([&] { return run_tool(QStringLiteral("curl"), {"-s", "-o", tmp.filePath("curl.bin"), url}); });
    const double thread = best_of([&] { return run_thread(url, tmp.filePath("thread.bin"), false); });
    std::printf("fetch %lld MiB: thread %.3f s, curl %.3f s, ratio %.3f (goal <= 1.10)\n", mib, thread, curl,
                thread / curl);
    const double curlSum =
        curl + best_of([&] { return run_tool(QStringLiteral("openssl"), {"dgst", "-sha256", tmp.filePath("curl.bin")}); });
    const double threadSum = best_of([&] { return run_thread(url, tmp.filePath("thread.bin"), true); });
    std::printf("fetch + SHA-256: thread %.3f s, curl + openssl dgst -sha256 %.3f s, ratio %.3f\n", threadSum, curlSum,
                threadSum / curlSum);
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
    // Alternated, best of three each: timings on a shared machine wander.
    double ours = 1e9, bsdtar = 1e9, oursFull = 1e9, bsdtarFull = 1e9;
    for (int i = 0; i < 3; ++i) {
        bsdtar = qMin(bsdtar, tools(false));
        ours = qMin(ours, extractor(false));
    }
    std::printf("extract %lld MiB: extractor %.3f s, bsdtar -xf %.3f s, ratio %.3f\n", extractMib, ours, bsdtar,
                ours / bsdtar);
    for (int i = 0; i < 3; ++i) {
        bsdtarFull = qMin(bsdtarFull, tools(true));
        oursFull = qMin(oursFull, extractor(true));
    }
    std::printf("extract + flush + SHA-256 (as the archive item runs it): extractor %.3f s, "
                "bsdtar -xf + sync + openssl dgst -sha256 %.3f s, ratio %.3f\n",
                oursFull, bsdtarFull, oursFull / bsdtarFull);
    curl_global_cleanup();
    return 0;
}
