#include "simworkspace.h"

#include "korvanesim.h"
#include "simrequest.h"
#include "simresponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

namespace {
SimResponse answer(int code, const QString &message, const QString &errorCode)
{
    return SimResponse::json(QJsonObject{{QStringLiteral("wzreturncode"), code},
                                         {QStringLiteral("wzerrmesg"), message},
                                         {QStringLiteral("wzerrcode"), errorCode}});
}
} // namespace

void SimWorkspace::install(KorvaneSim &sim)
{
    sim.addApiOperation(path(), QStringLiteral("save"),
                        [this](const SimRequest &request) { return handle(request); });
}

void SimWorkspace::setSessionId(const QString &id)
{
    QMutexLocker lock(&m_mutex);
    m_sessionId = id;
}

void SimWorkspace::setAnswer(int returnCode, const QString &message, const QString &errorCode)
{
    QMutexLocker lock(&m_mutex);
    m_returnCode = returnCode;
    m_message = message;
    m_errorCode = errorCode;
}

void SimWorkspace::reset()
{
    QMutexLocker lock(&m_mutex);
    m_sessionId.clear();
    m_returnCode = 0;
    m_message.clear();
    m_errorCode.clear();
    m_saved.clear();
}

QList<SimWorkspace::Saved> SimWorkspace::saved() const
{
    QMutexLocker lock(&m_mutex);
    return m_saved;
}

QByteArray SimWorkspace::workspacesText() const
{
    QMutexLocker lock(&m_mutex);
    QJsonArray list;
    for (const Saved &s : m_saved)
        list.append(QJsonObject{{QStringLiteral("app_uuid"), s.appUuid},
                                {QStringLiteral("app_position"), s.position}});
    return QJsonDocument(QJsonObject{{QStringLiteral("workspaces"), list}}).toJson(QJsonDocument::Compact);
}

SimResponse SimWorkspace::handle(const SimRequest &request)
{
    QMutexLocker lock(&m_mutex);
    if (request.method != "POST")
        return answer(1, QStringLiteral("Méthode refusée"), QStringLiteral("method"));

    const QMap<QString, QString> form = request.formItems();
    Saved entry;
    entry.key = form.value(QStringLiteral("key"));
    entry.appUuid = form.value(QStringLiteral("app_uuid"));
    entry.appTerminal = form.value(QStringLiteral("app_terminal"));
    entry.vpnDomain = form.value(QStringLiteral("wzvpndomain"));

    if (entry.key.isEmpty() || (!m_sessionId.isEmpty() && entry.key != m_sessionId))
        return answer(2, QStringLiteral("Session invalide"), QStringLiteral("session"));
    if (entry.appUuid.isEmpty())
        return answer(4, QString(), QStringLiteral("app_uuid"));

    // URL-safe alphabet with its padding, nothing else.
    const auto decoded = QByteArray::fromBase64Encoding(
        form.value(QStringLiteral("app_position")).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(decoded.decoded, &error);
    if (!decoded || error.error != QJsonParseError::NoError || !document.isObject())
        return answer(3, QString(), QStringLiteral("app_position"));

    SimResponse response = answer(m_returnCode, m_message, m_errorCode);
    if (m_returnCode != 0)
        return response;

    entry.positionText = decoded.decoded;
    entry.position = document.object();
    for (int i = 0; i < m_saved.size(); ++i) {
        if (m_saved.at(i).appUuid == entry.appUuid) {
            m_saved.removeAt(i);
            break;
        }
    }
    m_saved.append(entry);
    return response;
}
