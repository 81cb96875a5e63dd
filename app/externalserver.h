#pragma once

#include <QObject>
#include <QString>

// One server of the deployer's list: name, address and port, all texts.
class ExternalServer : public QObject
{
    Q_OBJECT
public:
    ExternalServer(const QString &name, const QString &address, const QString &port)
        : m_name(name), m_address(address), m_port(port) {}

    QString get_name() const { return m_name; }
    void set_name(const QString &name) { m_name = name; }
    QString get_address() const { return m_address; }
    void set_address(const QString &address) { m_address = address; }
    QString get_port() const { return m_port; }
    void set_port(const QString &port) { m_port = port; }

private:
    QString m_name;
    QString m_address;
    QString m_port;
};
