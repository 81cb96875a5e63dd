#include "packagelist.h"

#include "downloadbinary.h"
#include "http_singleton.h"

#include <QEventLoop>

namespace {

bool is_package(const QString &name)
{
    return name.contains(QLatin1String(".zip")) || name.contains(QLatin1String(".dmg"));
}

// The updater answers through a signal. The pool thread has no event loop of
// its own: it runs one, the only one of the thread, until that answer.
template<typename Signal, typename Take, typename Start>
void wait_for(DownloadBinary &updater, Signal signal, Take take, Start start)
{
    QEventLoop loop;
    bool answered = false;
    QObject::connect(&updater, signal, &loop, [&](auto... values) {
        take(values...);
        answered = true;
        loop.quit();
    });
    start();
    if (!answered)
        loop.exec();
}

PageDialogs::Packages from_app_list(DownloadBinary &updater, const QString &base, int timeout_ms)
{
    QList<QUrl> urls;
    QList<UpdateAsset> entries;
    wait_for(
        updater, &DownloadBinary::appPackagesReady,
        [&](const QList<QUrl> &addresses, const QList<UpdateAsset> &listed) {
            urls = addresses;
            entries = listed;
        },
        [&] {
            updater.fetchAppListFromUrl(base + QStringLiteral("/cgi-bin/dadaz"), /*platformFilter*/ false,
                                        /*addToken*/ true, /*fallbackToStable*/ true, timeout_ms);
        });
    PageDialogs::Packages packages;
    for (int k = 0; k < urls.size(); ++k) {
        const UpdateAsset entry = k < entries.size() ? entries.at(k) : UpdateAsset();
        if (is_package(entry.name))
            packages.append({urls.at(k).toString(), entry.name, entry.arch, entry.sha256, QString()});
    }
    return packages;
}

} // namespace

PageDialogs::Packages PackageList::load(const QString &base)
{
    DownloadBinary updater(Http_singleton::app_version(), QStringLiteral("VIVEZOZU"));
    return from_app_list(updater, base, loader_timeout_ms);
}

PageDialogs::Packages PackageList::probe(const QString &base, const PageDialogs::CancelFlag &cancelled)
{
    if (cancelled && *cancelled)
        return {};
    DownloadBinary updater(Http_singleton::app_version(), QStringLiteral("VIVEZOZU"));
    PageDialogs::Packages packages = from_app_list(updater, base, probe_timeout_ms);
    if (!packages.isEmpty() || (cancelled && *cancelled))
        return packages;
    QList<UpdateAsset> online;
    wait_for(
        updater, &DownloadBinary::onlineListReady, [&](const QList<UpdateAsset> &assets) { online = assets; },
        [&] { updater.fetchOnlineList(); });
    for (const UpdateAsset &entry : std::as_const(online)) {
        if (is_package(entry.name))
            packages.append({entry.url.toString(), entry.name, entry.arch, entry.sha256, QString()});
    }
    return packages;
}

PageDialogs::PackageLoader PackageList::loader(const QString &base)
{
    return [base] { return load(base); };
}

PageDialogs::PackageProbe PackageList::fallback_probe(const QString &base)
{
    return [base](PageDialogs::CancelFlag cancelled) { return probe(base, cancelled); };
}
