#pragma once

#include <QObject>
#include <QStringList>

// Stands in for the preview popup: writes "show x y path text" and "hide".
class FakePreviewPopup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls MEMBER m_calls NOTIFY callsChanged)
public:
    using QObject::QObject;
    Q_INVOKABLE void showAtGlobal(int x, int y, const QString &path, const QString &text = QString())
    {
        m_calls << QStringLiteral("show %1 %2 %3 %4").arg(x).arg(y).arg(path, text);
        emit callsChanged();
    }
    Q_INVOKABLE void hidePopup()
    {
        m_calls << QStringLiteral("hide");
        emit callsChanged();
    }
    Q_INVOKABLE void clearCalls() { m_calls.clear(); emit callsChanged(); }
signals:
    void callsChanged();
private:
    QStringList m_calls;
};
