#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The camera banner of a main window: asks the server for its cameras and
// builds a frameless window of live tiles. The owner is a main window, passed
// as a plain widget so that this layer stays below the shell.
class Bandeau_display : public QObject
{
    Q_OBJECT
public:
    Bandeau_display(QString session_id, QString user_login, QString base_address, QWidget *parent);

    bool has_window() const { return m_window != nullptr; }
    void close_window();
    QString base_address() const { return m_baseAddress; }

public slots:
    void rebuild();

signals:
    void bandeau_closed();
    void bandeau_display_camera(QString url, QString key);

private:
    QString m_sessionId;
    QString m_userLogin;
    QString m_baseAddress;
    QWidget *m_window = nullptr;
};
