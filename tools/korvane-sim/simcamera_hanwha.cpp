/*
 * Splits a SUNAPI query into key and value pairs, then answers it under one mutex, either with the
 * next scripted body or from a small model of presets and moving flags. The path picks the branch:
 * control requests change the moving state, configuration requests view or edit the presets. A
 * refused request returns before the log is written, so the log holds accepted commands alone,
 * each stamped from a clock started in the constructor. list() takes no lock itself and relies on
 * handle() holding it.
 */
#include "simcamera_hanwha.h"

#include "simcamera.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace {

// Splits at & and = before percent-decoding, so an encoded separator stays inside its value. Only
// the first = divides: "Name=a=b" gives Name and "a=b". A part without = becomes a key with an
// empty value, and empty parts are dropped.
QList<QPair<QString, QString>> items(const QByteArray &query)
{
    QList<QPair<QString, QString>> out;
    for (const QByteArray &part : query.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(eq < 0 ? part : part.left(eq))),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : part.mid(eq + 1)))});
    }
    return out;
}

// With a repeated key the first one wins; a missing key reads the same as an empty value.
QString item(const QList<QPair<QString, QString>> &list, const QString &key)
{
    for (const auto &p : list) {
        if (p.first == key)
            return p.second;
    }
    return QString();
}

SimResponse ng(int code, const QByteArray &details)
{
    return SimResponse::text("NG\r\nError Code : " + QByteArray::number(code) + "\r\nError Details : " + details
                             + "\r\n");
}

bool isInt(const QString &text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

} // namespace

SimCameraHanwha::SimCameraHanwha()
{
    m_clock.start();
}

void SimCameraHanwha::install(SimCamera &camera)
{
    for (const char *path : {"/stw-cgi/ptzcontrol.cgi", "/stw-cgi/ptzconfig.cgi"})
        camera.addRoute("GET", QLatin1String(path), [this](const SimRequest &request) { return handle(request); });
}

void SimCameraHanwha::setListFormat(ListFormat format)
{
    QMutexLocker lock(&m_mutex);
    m_format = format;
}

// A scripted body is used up by one request, which then neither changes the state nor enters the
// log.
void SimCameraHanwha::scriptAnswer(const QByteArray &body)
{
    QMutexLocker lock(&m_mutex);
    m_script.append(body);
}

QList<SimCameraHanwha::Command> SimCameraHanwha::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

// Takes the lock through commands() and works on the returned copy, so it must not lock the mutex
// itself.
QStringList SimCameraHanwha::lines() const
{
    QStringList out;
    for (const Command &c : commands())
        out << c.line;
    return out;
}

bool SimCameraHanwha::moving(int channel) const
{
    QMutexLocker lock(&m_mutex);
    return m_moving.value(channel, false);
}

QMap<int, QString> SimCameraHanwha::presets(int channel) const
{
    QMutexLocker lock(&m_mutex);
    return m_presets.value(channel);
}

void SimCameraHanwha::setPreset(int channel, int number, const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_presets[channel][number] = name;
}

// Lists the presets of one channel, or of all channels when the argument is negative. Both forms
// come out in ascending channel and preset order, since they walk sorted maps. Call it with the
// mutex held.
SimResponse SimCameraHanwha::list(int channel) const
{
    if (m_format == ListFormat::Text) {
        QByteArray body;
        for (auto c = m_presets.begin(); c != m_presets.end(); ++c) {
            if (channel >= 0 && c.key() != channel)
                continue;
            for (auto p = c->begin(); p != c->end(); ++p)
                body += "Channel." + QByteArray::number(c.key()) + ".Preset." + QByteArray::number(p.key()) + ".Name="
                        + p.value().toUtf8() + "\r\n";
        }
        return SimResponse::text(body);
    }
    QJsonArray channels;
    for (auto c = m_presets.begin(); c != m_presets.end(); ++c) {
        if (channel >= 0 && c.key() != channel)
            continue;
        QJsonArray presets;
        for (auto p = c->begin(); p != c->end(); ++p)
            presets.append(QJsonObject{{QStringLiteral("Preset"), p.key()}, {QStringLiteral("Name"), p.value()}});
        channels.append(QJsonObject{{QStringLiteral("Channel"), c.key()}, {QStringLiteral("Presets"), presets}});
    }
    return SimResponse::text(QJsonDocument(QJsonObject{{QStringLiteral("PTZPresets"), channels}}).toJson(),
                             200, "application/json");
}

SimResponse SimCameraHanwha::handle(const SimRequest &request)
{
    const auto query = items(request.query);
    const QString msubmenu = item(query, QStringLiteral("msubmenu"));
    const QString action = item(query, QStringLiteral("action"));
    const QString channelText = item(query, QStringLiteral("Channel"));
    // A request without Channel acts on channel 0; the view action below treats that case apart.
    const int channel = channelText.isEmpty() ? 0 : channelText.toInt();
    QMutexLocker lock(&m_mutex);
    if (!m_script.isEmpty())
        return SimResponse::text(m_script.takeFirst());
    // The log line leads with msubmenu and drops action:
    // msubmenu=continuous&action=control&Pan=50&Tilt=0 becomes "continuous Pan=50 Tilt=0".
    QString line = msubmenu;
    for (const auto &p : query) {
        if (p.first != QLatin1String("msubmenu") && p.first != QLatin1String("action"))
            line += QLatin1Char(' ') + p.first + QLatin1Char('=') + p.second;
    }
    const bool control = request.path.endsWith(QLatin1String("ptzcontrol.cgi"));
    if (control) {
        if (action != QLatin1String("control"))
            return ng(600, "Action Not Found");
        if (msubmenu == QLatin1String("continuous")) {
            // A missing or unreadable axis counts as 0, so a continuous command with zero on all
            // three axes marks the channel as stopped.
            const bool move = item(query, QStringLiteral("Pan")).toInt() != 0
                              || item(query, QStringLiteral("Tilt")).toInt() != 0
                              || item(query, QStringLiteral("Zoom")).toInt() != 0;
            m_moving[channel] = move;
        } else if (msubmenu == QLatin1String("stop")) {
            m_moving[channel] = false;
        } else if (msubmenu == QLatin1String("preset")) {
            const QString preset = item(query, QStringLiteral("Preset"));
            // Recalling a preset needs one stored on this very channel. The lookup uses value(),
            // which adds no empty channel to the map.
            if (!isInt(preset) || !m_presets.value(channel).contains(preset.toInt()))
                return ng(602, "Invalid Preset");
        } else if (msubmenu != QLatin1String("relative") && msubmenu != QLatin1String("areazoom")) {
            return ng(600, "Submenu Not Found");
        }
        m_commands.append({line, m_clock.elapsed()});
        return SimResponse::text("OK\r\n");
    }
    if (msubmenu != QLatin1String("preset"))
        return ng(600, "Submenu Not Found");
    if (action == QLatin1String("view")) {
        m_commands.append({line, m_clock.elapsed()});
        // Without a Channel parameter the view covers all channels, which list() takes as -1.
        return list(channelText.isEmpty() ? -1 : channel);
    }
    const QString preset = item(query, QStringLiteral("Preset"));
    if (!isInt(preset))
        return ng(602, "Invalid Preset");
    if (action == QLatin1String("add")) {
        // Adding an existing number replaces its name; a missing Name is stored as an empty one.
        m_presets[channel][preset.toInt()] = item(query, QStringLiteral("Name"));
    } else if (action == QLatin1String("remove")) {
        // remove() returns how many entries went, so 0 means there was no such preset.
        if (!m_presets[channel].remove(preset.toInt()))
            return ng(602, "Invalid Preset");
    } else {
        return ng(600, "Action Not Found");
    }
    m_commands.append({line, m_clock.elapsed()});
    return SimResponse::text("OK\r\n");
}
