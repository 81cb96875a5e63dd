#pragma once

#include <QObject>
#include <QString>

// Stands in for the application paths the home tab starts from.
class FakeAppInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString appDir MEMBER m_appDir)
    Q_PROPERTY(QString parentKorvaneDir MEMBER m_parentKorvaneDir)
public:
    using QObject::QObject;
private:
    QString m_appDir;
    QString m_parentKorvaneDir;
};
