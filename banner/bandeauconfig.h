#pragma once

#include <QDialog>
#include <QString>

// The banner configuration dialog: fetches its data and shows itself once the
// data has arrived.
class BandeauConfig : public QDialog
{
    Q_OBJECT
public:
    BandeauConfig(QString session_id, QString user_login, QString base_address, QWidget *parent);

signals:
    void closed();

private:
    void fetch_failed();

    QString m_sessionId;
    QString m_userLogin;
    QString m_baseAddress;
};
