/*
 * Builds the User-Agent text, with the time and nonce in clear beside an access key hashed from
 * them and the pass phrase, so a holder of the phrase can compute the same key.
 */
#include "http_singleton.h"

#include "lumora_build_config.h"

#include <QDateTime>
#include <QSysInfo>

// sizeof also counts the closing null: 12 + 1 = 13.
static_assert(sizeof(LUMORA_UA_PASSPHRASE) == 13, "the User-Agent pass phrase has 12 characters");

namespace {
const char kProductWord[] = "LUMORA";
}

QString Http_singleton::get_user_agent(const QString &domain, bool use) const
{
    return user_agent_at(QDateTime::currentDateTime(), domain, use);
}

QString Http_singleton::user_agent_at(const QDateTime &localTime, const QString &domain, bool use) const
{
    // Formatted once, so the hashed and the printed time cannot differ; 14:07:09 ends it with
    // 140709.
    const QString time = localTime.toString(QStringLiteral("yyyyMMddHHmmss"));

    QString keyInput = QLatin1String(kProductWord) + time + m_nonce
                       + QString::fromUtf8(LUMORA_UA_PASSPHRASE);
    // The domain enters only the hash, not the printed text.
    if (use && !domain.isEmpty())
        keyInput += domain;

    return QLatin1String(kProductWord) + QLatin1Char('-') + app_version()
           + QStringLiteral(" (OS ") + QSysInfo::productType() + QLatin1Char('_')
           + QSysInfo::kernelVersion() + QLatin1Char('_') + QSysInfo::currentCpuArchitecture()
           + QStringLiteral("; access_time ") + time
           + QStringLiteral("; nonce ") + m_nonce
           + QStringLiteral("; access_key ") + sha256_hex(keyInput)
           + QLatin1Char(')');
}
