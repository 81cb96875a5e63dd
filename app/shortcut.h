#pragma once

#include <QObject>
#include <QString>

// One custom shortcut of the deployer: how the main window opens it is its own.
// Its QObject base is not public: it only lets ExternalShortcuts own it.
class Shortcut : private QObject
{
    Q_OBJECT
public:
    explicit Shortcut(QObject *parent = nullptr) : QObject(parent) {}

    QString get_icon() const { return m_icon; }
    void set_icon(const QString &icon) { m_icon = icon; }
    QString get_name() const { return m_name; }
    void set_name(const QString &name) { m_name = name; }
    QString get_url() const { return m_url; }
    void set_url(const QString &url) { m_url = url; }
    QString get_type() const { return m_type; }
    void set_type(const QString &type) { m_type = type; }
    QString get_software() const { return m_software; }
    void set_software(const QString &software) { m_software = software; }

private:
    QString m_icon;
    QString m_name;
    QString m_url;
    QString m_type;
    QString m_software;
};
