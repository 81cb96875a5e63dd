#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <memory>

class KorvaneSim;

// Plain files of the recorder's web pages, a page that links to one, and the
// list of player packages a client may add to an export.
//
// "/files/plain/<name>" answers `size` bytes of content(size) (default 4096) as
// an attachment; query items: `length=none|zero` (no Content-Length, or a
// Content-Length of 0 and no body), `html=1` (an HTML page instead),
// `type=<content type>`, `status=N`, `close=N` (closes after N bytes of the
// announced length), `stall=N` (stops after N bytes, connection left open),
// `rate=N` (bytes a second).
// "/files/download.html?href=<address>" is a page whose link "#dl" points at
// the address (default "/files/plain/report.bin").
// "/files/packages.json" answers the package list (a JSON array, see
// setPackages) with `setPackagesStatus`; each request notes its User-Agent
// under "user_agent".
class SimFiles
{
public:
    explicit SimFiles(KorvaneSim &sim);
    ~SimFiles();

    static QString plainPath(const QString &name) { return QStringLiteral("/files/plain/") + name; }
    static QString pagePath() { return QStringLiteral("/files/download.html"); }
    static QString packagesPath() { return QStringLiteral("/files/packages.json"); }

    // The bytes a plain file of that size holds.
    static QByteArray content(qint64 size);

    void setPackages(const QJsonArray &packages);
    // Raw body for the package list (wins over setPackages when not empty).
    void setPackagesBody(const QByteArray &body);
    void setPackagesStatus(int status);
    // Three packages: Windows, and Linux with LTS 20 and 22.
    static QJsonArray defaultPackages();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
