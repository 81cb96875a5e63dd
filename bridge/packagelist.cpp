#include "packagelist.h"

#include "downloadbinary.h"
#include "http_singleton.h"

namespace {

bool is_package(const QString &name)
{
    return name.contains(QLatin1String(".zip")) || name.contains(QLatin1String(".dmg"));
}

PageDialogs::Packages from_app_list(DownloadBinary &updater, const QString &base, int timeout_ms)
{
    QList<UpdateAsset> entries;
    const std::optional<QList<QUrl>> urls =
        updater.fetchAppListFromUrl(base + QStringLiteral("/cgi-bin/dadaz"), &entries, /*platformFilter*/ false,
                                    /*addToken*/ true, /*fallbackToStable*/ true, timeout_ms);
    PageDialogs::Packages packages;
    if (!urls)
        return packages;
    for (int k = 0; k < urls->size(); ++k) {
        const UpdateAsset entry = k < entries.size() ? entries.at(k) : UpdateAsset();
        if (is_package(entry.name))
            packages.append({urls->at(k).toString(), entry.name, entry.arch, entry.sha256, QString()});
    }
    return packages;
}

} // namespace

PageDialogs::Packages PackageList::load(const QString &base)
{
    DownloadBinary updater(Http_singleton::app_version(), QStringLiteral("VIVEZOZU"), nullptr, nullptr);
    return from_app_list(updater, base, loader_timeout_ms);
}

PageDialogs::Packages PackageList::probe(const QString &base, const PageDialogs::CancelFlag &cancelled)
{
    if (cancelled && *cancelled)
        return {};
    DownloadBinary updater(Http_singleton::app_version(), QStringLiteral("VIVEZOZU"), nullptr, nullptr);
    PageDialogs::Packages packages = from_app_list(updater, base, probe_timeout_ms);
    if (!packages.isEmpty() || (cancelled && *cancelled))
        return packages;
    if (const std::optional<QList<UpdateAsset>> online = updater.onlineList()) {
        for (const UpdateAsset &entry : *online) {
            if (is_package(entry.name))
                packages.append({entry.url.toString(), entry.name, entry.arch, entry.sha256, QString()});
        }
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
