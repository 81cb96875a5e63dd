#pragma once

#include <QObject>
#include <QString>

// One preset of a PTZ node: the token that preset commands send and the
// name the camera reports.
class Onvif_preset_token : public QObject
{
public:
    Onvif_preset_token(const QString &token, const QString &name, QObject *parent = nullptr)
        : QObject(parent), m_token(token), m_name(name) {}

    QString token() const { return m_token; }
    QString name() const { return m_name; }

private:
    QString m_token;
    QString m_name;
};
