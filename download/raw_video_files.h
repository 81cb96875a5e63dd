#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// What a recorder answered to the raw download: its system id and status, the
// recorded days with their sizes (decimal texts, units of 1024 bytes), and the
// file entries of one day in reply order. Filled by the JSON readers only.
class Raw_video_files : public QObject
{
    Q_OBJECT
public:
    explicit Raw_video_files(QObject *parent = nullptr);

    void set_system_id(const QString &value) { m_system_id = value; }
    void set_status(const QString &value) { m_status = value; }
    void set_server_address(const QString &value) { m_server_address = value; }
    QString system_id() const { return m_system_id; }
    QString status() const { return m_status; }
    QString server_address() const { return m_server_address; }

    QMap<QString, QString> days() const { return m_days; }
    QStringList files() const { return m_files; }
    void add_file(const QString &entry) { m_files.append(entry); }
    // A day present already takes the new size.
    void add_day(const QString &day, const QString &size) { m_days.insert(day, size); }

private:
    QString m_system_id;
    QString m_status;
    QString m_server_address;
    QMap<QString, QString> m_days;
    QStringList m_files;
};
