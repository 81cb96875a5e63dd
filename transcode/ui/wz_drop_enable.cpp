#include "wz_drop_enable.h"

#include "logger.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

WZ_drop_enable::WZ_drop_enable(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    logLine(QStringLiteral("[INFO] WZDrop enable :: construct ") + QString::number(int(acceptDrops())));
}

void WZ_drop_enable::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
    logText("[INFO] WZDrop enable :: dragEnterEvent");
}

void WZ_drop_enable::dropEvent(QDropEvent *event)
{
    const QString text = event->mimeData() ? event->mimeData()->text() : QString();
    logLine(QStringLiteral("[INFO] WZDrop enable :: dropEvent ") + text);
    event->acceptProposedAction();
    if (!text.contains(QLatin1Char('\n'))) {
        emit drop_event(text);
        return;
    }
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (const QString &part : parts) {
        logLine(QStringLiteral("[INFO] WZDrop enable :: multi drop event :: ") + part);
        emit drop_event(part);
    }
}
