/*
 * Serves generated files, an HTML page that links to a download, and a JSON list of packages. The
 * files and the page depend on the request alone, while the list comes from a State that the
 * setters change under its mutex. The list's handler shares that State through a shared_ptr, so it
 * remains valid after the SimFiles object is gone.
 */
#include "simfiles.h"

#include "korvanesim.h"
#include "simsendbody.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUrl>

// A non-empty packagesBody takes precedence over packages; packagesStatus applies to both.
struct SimFiles::State
{
    QMutex mutex;
    QJsonArray packages = SimFiles::defaultPackages();
    QByteArray packagesBody;
    int packagesStatus = 200;
};

namespace {
QByteArray html_page(const QByteArray &body)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Fichiers</title></head><body>\n" + body
        + "\n</body></html>\n";
}

// Builds the answer from the path and the query alone, so repeating an address gives the same head
// and content and no lock is needed.
void serve_plain(const SimRequest &request, SimResponder *responder)
{
    const QMap<QString, QString> query = request.queryItems();
    // plainPath() with an empty name is the route's prefix, so its length is what to cut off.
    const QString name = request.path.mid(SimFiles::plainPath(QString()).size());
    const int status = query.value(QStringLiteral("status"), QStringLiteral("200")).toInt();
    const QString length = query.value(QStringLiteral("length"));
    QByteArray content;
    SimHeaders headers;
    // The page takes the file's place: "size" and "type" are ignored and no attachment name is
    // sent, but "status" and "length" still apply.
    if (query.value(QStringLiteral("html")) == QLatin1String("1")) {
        content = html_page("<p>Session expirée</p>");
        headers.append({QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")});
    } else {
        content = SimFiles::content(query.value(QStringLiteral("size"), QStringLiteral("4096")).toLongLong());
        headers.append({QByteArray("Content-Type"),
                        query.value(QStringLiteral("type"), QStringLiteral("application/octet-stream")).toUtf8()});
        headers.append({QByteArray("Content-Disposition"), "attachment; filename=\"" + name.toUtf8() + "\""});
    }
    // Declares an empty body and ends here, because content is not empty and must not follow a
    // length of 0.
    if (length == QLatin1String("zero")) {
        headers.append({QByteArray("Content-Length"), QByteArray("0")});
        responder->sendHead(status, headers);
        responder->finish();
        return;
    }
    if (length != QLatin1String("none"))
        headers.append({QByteArray("Content-Length"), QByteArray::number(content.size())});
    responder->sendHead(status, headers);

    simSendBody(responder, content, query);
}
}

SimFiles::SimFiles(KorvaneSim &sim) : m_state(std::make_shared<State>())
{
    sim.addStreamRoute("GET", plainPath(QStringLiteral("*")), serve_plain);
    sim.addRoute("GET", pagePath(), [](const SimRequest &request) {
        QString href = request.queryItems().value(QStringLiteral("href"));
        if (href.isEmpty())
            href = plainPath(QStringLiteral("report.bin"));
        // The address goes into a quoted attribute, so quotes and "&" have to be escaped:
        // "?a=1&b=2" is written "?a=1&amp;b=2" and the client's HTML parser restores it.
        const QByteArray escaped = href.toHtmlEscaped().toUtf8();
        return SimResponse::text(html_page("<a id=\"dl\" href=\"" + escaped + "\">Télécharger</a>"), 200,
                                 "text/html; charset=utf-8");
    });
    const std::shared_ptr<State> state = m_state;
    sim.addRoute("GET", packagesPath(), [state](const SimRequest &request) {
        // Held until the response is built, so the body and the status are read from the same
        // state.
        QMutexLocker lock(&state->mutex);
        // A scripted body is sent as it stands, valid JSON or not, under the same content type.
        // Setting it empty brings the package list back.
        const QByteArray body =
            state->packagesBody.isEmpty() ? QJsonDocument(state->packages).toJson(QJsonDocument::Compact)
                                          : state->packagesBody;
        SimResponse response = SimResponse::text(body, state->packagesStatus, "application/json");
        response.notes.insert(QStringLiteral("user_agent"), QString::fromUtf8(request.header("User-Agent")));
        return response;
    });
}

SimFiles::~SimFiles() = default;

// Each byte depends only on its position: 7, 38, 69 and so on, with index 9 giving 286 & 255 = 30.
// A shorter file is thus the start of a longer one, and a client can check any range without the
// whole file. A negative size gives an empty array.
QByteArray SimFiles::content(qint64 size)
{
    QByteArray bytes(qMax<qint64>(0, size), '\0');
    for (qint64 i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 31 + 7) & 0xff);
    return bytes;
}

void SimFiles::setPackages(const QJsonArray &packages)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->packages = packages;
}

void SimFiles::setPackagesBody(const QByteArray &body)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->packagesBody = body;
}

void SimFiles::setPackagesStatus(int status)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->packagesStatus = status;
}

// Two entries share the arch "linux_x86_64" and differ in name, address and hash, so a client
// cannot choose between them by arch alone.
QJsonArray SimFiles::defaultPackages()
{
    const auto package = [](const QString &name, const QString &arch, const QString &sha) {
        return QJsonObject{{"url", "http://127.0.0.1/packages/" + name}, {"name", name}, {"arch", arch},
                           {"sha256", sha}, {"os", ""}};
    };
    return {package(QStringLiteral("viewer_4.1.0_winsetup_x64.zip"), QStringLiteral("Windows_x64"),
                    QString(64, QLatin1Char('a'))),
            package(QStringLiteral("viewer_4.1.0_20LTS_linux.zip"), QStringLiteral("linux_x86_64"),
                    QString(64, QLatin1Char('b'))),
            package(QStringLiteral("viewer_4.1.0_22LTS_linux.zip"), QStringLiteral("linux_x86_64"),
                    QString(64, QLatin1Char('c')))};
}
