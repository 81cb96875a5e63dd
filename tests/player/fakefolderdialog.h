#pragma once

#include <QObject>
#include <QString>

// Stands in for the folder chooser: answers `reply` (empty: a cancel) and
// counts its openings; `existing` is what folderExists answers.
class FakeFolderDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString reply MEMBER m_reply)
    Q_PROPERTY(bool existing MEMBER m_existing)
    Q_PROPERTY(int openings MEMBER m_openings)
public:
    using QObject::QObject;
    Q_INVOKABLE QString openFolderDialog() { ++m_openings; return m_reply; }
    Q_INVOKABLE bool folderExists(const QString &) const { return m_existing; }
private:
    QString m_reply;
    bool m_existing = true;
    int m_openings = 0;
};
