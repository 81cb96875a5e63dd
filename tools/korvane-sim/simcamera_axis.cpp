#include "simcamera_axis.h"

#include "simcamera.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QUrl>

#include <algorithm>

namespace {

const QString opticsPath = QStringLiteral("/axis-cgi/opticscontrol.cgi");
const QString ptzPath = QStringLiteral("/axis-cgi/com/ptz.cgi");
const QString configPath = QStringLiteral("/axis-cgi/com/ptzconfig.cgi");

// Query items in order, values percent-decoded (no '+' for blank).
QList<QPair<QString, QString>> items(const QByteArray &query)
{
    QList<QPair<QString, QString>> out;
    for (const QByteArray &part : query.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return out;
}

QString item(const QList<QPair<QString, QString>> &list, const QString &key)
{
    for (const auto &p : list) {
        if (p.first == key)
            return p.second;
    }
    return QString();
}

bool has(const QList<QPair<QString, QString>> &list, const QString &key)
{
    return std::any_of(list.begin(), list.end(), [&key](const auto &p) { return p.first == key; });
}

SimResponse noContent()
{
    SimResponse r;
    r.status = 204;
    return r;
}

SimResponse json(const QJsonObject &object)
{
    return SimResponse::text(QJsonDocument(object).toJson(QJsonDocument::Compact), 200, "application/json");
}

SimResponse opticsError(const QString &method, int code, const QString &message)
{
    QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    return json({{QStringLiteral("apiVersion"), QStringLiteral("1.2")},
                 {QStringLiteral("method"), method},
                 {QStringLiteral("error"), error}});
}

} // namespace

QByteArray SimCameraAxis::page401()
{
    return "<html><head><title>401 Unauthorized</title></head>\n"
           "<body><h1>401 Unauthorized</h1>\n<p>Wrong credentials.</p></body></html>\n";
}

QByteArray SimCameraAxis::page404()
{
    return "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html><head><title>404 Not Found</title></head>\n"
           "<body><h1>Not Found</h1>\n<p>The requested URL was not found on this server.</p></body></html>\n";
}

void SimCameraAxis::install(SimCamera &camera)
{
    for (const QString &path : {opticsPath, ptzPath, configPath})
        camera.addRoute("*", path, [this](const SimRequest &request) { return handle(request); });
}

void SimCameraAxis::setMode(Mode mode)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
}

void SimCameraAxis::setMaxMagnification(double max)
{
    QMutexLocker lock(&m_mutex);
    m_max = max;
}

void SimCameraAxis::setOpticsError(const QString &message)
{
    QMutexLocker lock(&m_mutex);
    m_opticsError = message;
}

void SimCameraAxis::scriptAnswer(const QString &path, int status, const QByteArray &body,
                                 const QByteArray &contentType)
{
    QMutexLocker lock(&m_mutex);
    m_script[path].append({status, {body, contentType}});
}

QStringList SimCameraAxis::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

double SimCameraAxis::magnification() const
{
    QMutexLocker lock(&m_mutex);
    return m_magnification;
}

QMap<int, QString> SimCameraAxis::presets(int camera) const
{
    QMutexLocker lock(&m_mutex);
    return m_presets.value(camera);
}

void SimCameraAxis::setPreset(int camera, int number, const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_presets[camera][number] = name;
}

SimResponse SimCameraAxis::handle(const SimRequest &request)
{
    Mode mode;
    bool opticsRefusal = false;
    {
        QMutexLocker lock(&m_mutex);
        auto script = m_script.find(request.path);
        if (script != m_script.end() && !script->isEmpty()) {
            const auto answer = script->takeFirst();
            if (answer.second.first.isEmpty() && answer.first == 204)
                return noContent();
            return SimResponse::text(answer.second.first, answer.first, answer.second.second);
        }
        mode = m_mode;
        opticsRefusal = !m_opticsError.isEmpty();
    }
    if (mode == Mode::Unauthorized)
        return SimResponse::text(page401(), 401, "text/html");
    if (mode == Mode::NotFound)
        return SimResponse::text(page404(), 404, "text/html");
    if (request.path == opticsPath) {
        if (mode != Mode::Optics && !opticsRefusal)
            return SimResponse::text(page404(), 404, "text/html");
        return optics(request);
    }
    if (mode == Mode::Optics)
        return SimResponse::text(page404(), 404, "text/html");
    if (mode == Mode::Neither)
        return SimResponse::text("Error: PTZ not available\r\n");
    return request.path == ptzPath ? ptz(request) : config(request);
}

SimResponse SimCameraAxis::optics(const SimRequest &request)
{
    if (request.method != "POST")
        return SimResponse::methodNotAllowed();
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    const QJsonObject body = document.object();
    const QString method = body.value(QStringLiteral("method")).toString();
    QMutexLocker lock(&m_mutex);
    if (!document.isObject() || body.value(QStringLiteral("apiVersion")).toString().isEmpty())
        return opticsError(method, 1100, QStringLiteral("Internal error: malformed request"));
    if (!m_opticsError.isEmpty())
        return opticsError(method, 2104, m_opticsError);
    QJsonObject data;
    if (method == QLatin1String("getCapabilities")) {
        QJsonObject optic{{QStringLiteral("opticsId"), QStringLiteral("0")},
                          {QStringLiteral("maxMagnification"), m_max},
                          {QStringLiteral("magnification"), true}};
        data.insert(QStringLiteral("optics"), QJsonArray{optic});
        m_commands.append(QStringLiteral("optics getCapabilities"));
    } else if (method == QLatin1String("getOptics")) {
        QJsonObject optic{{QStringLiteral("opticsId"), QStringLiteral("0")},
                          {QStringLiteral("magnification"), m_magnification}};
        data.insert(QStringLiteral("optics"), QJsonArray{optic});
        m_commands.append(QStringLiteral("optics getOptics"));
    } else if (method == QLatin1String("setMagnification")) {
        const QJsonObject optic =
            body.value(QStringLiteral("params")).toObject().value(QStringLiteral("optics")).toArray().first().toObject();
        const QJsonValue value = optic.value(QStringLiteral("magnification"));
        if (optic.value(QStringLiteral("opticsId")).toString() != QLatin1String("0") || !value.isDouble())
            return opticsError(method, 2004, QStringLiteral("Invalid parameter value"));
        m_magnification = std::clamp(value.toDouble(), 1.0, std::max(1.0, m_max));
        m_commands.append(QStringLiteral("optics setMagnification ") + QString::number(value.toDouble(), 'g', 6));
    } else {
        return opticsError(method, 2002, QStringLiteral("Method not supported"));
    }
    return json({{QStringLiteral("apiVersion"), QStringLiteral("1.2")},
                 {QStringLiteral("context"), body.value(QStringLiteral("context"))},
                 {QStringLiteral("method"), method},
                 {QStringLiteral("data"), data}});
}

SimResponse SimCameraAxis::ptz(const SimRequest &request)
{
    const auto query = items(request.query);
    const int camera = has(query, QStringLiteral("camera")) ? item(query, QStringLiteral("camera")).toInt() : 1;
    QMutexLocker lock(&m_mutex);
    if (item(query, QStringLiteral("query")) == QLatin1String("position"))
        return SimResponse::text("pan=0.00\r\ntilt=0.00\r\nzoom=1\r\niris=5000\r\nfocus=7500\r\nautofocus=on\r\n");
    if (item(query, QStringLiteral("query")) == QLatin1String("presetposcam")) {
        QByteArray body;
        const QMap<int, QString> list = m_presets.value(camera);
        for (auto it = list.begin(); it != list.end(); ++it)
            body += "presetposno" + QByteArray::number(it.key()) + '=' + it.value().toUtf8() + "\r\n";
        return SimResponse::text(body);
    }
    static const char *const commands[] = {"continuouspantiltmove", "center", "areazoom", "zoom",
                                           "gotoserverpresetno", "gotoserverpresetname"};
    for (const char *command : commands) {
        const QString key = QLatin1String(command);
        if (!has(query, key))
            continue;
        QString line = QString::number(camera) + QLatin1Char(' ') + key + QLatin1Char('=') + item(query, key);
        if (key == QLatin1String("continuouspantiltmove") && has(query, QStringLiteral("continuouszoommove")))
            line += QStringLiteral(" continuouszoommove=") + item(query, QStringLiteral("continuouszoommove"));
        if (key.startsWith(QLatin1String("goto"))) {
            const QMap<int, QString> list = m_presets.value(camera);
            const QString value = item(query, key);
            const bool found = key.endsWith(QLatin1String("no")) ? list.contains(value.toInt())
                                                                  : !list.keys(value).isEmpty();
            if (!found)
                return SimResponse::text("Error: preset not found\r\n");
        }
        m_commands.append(line);
        return noContent();
    }
    return SimResponse::text("Error: unknown command\r\n");
}

SimResponse SimCameraAxis::config(const SimRequest &request)
{
    const auto query = items(request.query);
    const int camera = has(query, QStringLiteral("camera")) ? item(query, QStringLiteral("camera")).toInt() : 1;
    QMutexLocker lock(&m_mutex);
    QMap<int, QString> &list = m_presets[camera];
    if (has(query, QStringLiteral("setserverpresetno"))) {
        const int n = item(query, QStringLiteral("setserverpresetno")).toInt();
        list[n] = list.value(n, QStringLiteral("Preset %1").arg(n));
        m_commands.append(QStringLiteral("%1 setserverpresetno=%2").arg(camera).arg(n));
        return noContent();
    }
    if (has(query, QStringLiteral("setserverpresetname"))) {
        const QString name = item(query, QStringLiteral("setserverpresetname"));
        if (list.keys(name).isEmpty()) {
            int n = 1;
            while (list.contains(n))
                ++n;
            list[n] = name;
        }
        m_commands.append(QStringLiteral("%1 setserverpresetname=%2").arg(camera).arg(name));
        return noContent();
    }
    for (const char *key : {"removeserverpresetno", "removeserverpresetname"}) {
        const QString k = QLatin1String(key);
        if (!has(query, k))
            continue;
        const QString value = item(query, k);
        const QList<int> numbers = k.endsWith(QLatin1String("no")) ? (list.contains(value.toInt()) ? QList<int>{value.toInt()} : QList<int>{})
                                                                    : list.keys(value);
        if (numbers.isEmpty())
            return SimResponse::text("Error: preset not found\r\n");
        for (int n : numbers)
            list.remove(n);
        m_commands.append(QStringLiteral("%1 %2=%3").arg(camera).arg(k, value));
        return noContent();
    }
    return SimResponse::text("Error: unknown command\r\n");
}
