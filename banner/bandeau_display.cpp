#include "bandeau_display.h"

#include "logger.h"

#include <QWidget>

Bandeau_display::Bandeau_display(QString session_id, QString user_login, QString base_address, QWidget *parent)
    : QObject(parent),
      m_sessionId(std::move(session_id)),
      m_userLogin(std::move(user_login)),
      m_baseAddress(std::move(base_address))
{
    logLine(QStringLiteral("[INFO] Bandeau display :: create :: ") + m_baseAddress);
}

void Bandeau_display::close_window()
{
    if (!m_window)
        return;
    QWidget *window = m_window;
    m_window = nullptr;
    window->close();
    window->deleteLater();
    emit bandeau_closed();
}

void Bandeau_display::rebuild()
{
    logText("[INFO] Bandeau display :: rebuild");
    if (m_window) {
        m_window->deleteLater();
        m_window = nullptr;
    }
}
