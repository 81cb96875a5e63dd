#include "bandeauconfig.h"

#include "logger.h"

#include <QTimer>

BandeauConfig::BandeauConfig(QString session_id, QString user_login, QString base_address, QWidget *parent)
    : QDialog(parent),
      m_sessionId(std::move(session_id)),
      m_userLogin(std::move(user_login)),
      m_baseAddress(std::move(base_address))
{
    setWindowTitle(QStringLiteral("Configuration du bandeau"));
    connect(this, &QDialog::finished, this, &BandeauConfig::closed);
    // No configuration source yet: the dialog closes without showing.
    QTimer::singleShot(0, this, &BandeauConfig::fetch_failed);
}

void BandeauConfig::fetch_failed()
{
    logLine(QStringLiteral("[WARN] Bandeau config :: no configuration for ") + m_baseAddress);
    emit closed();
}
