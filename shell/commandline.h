#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// The program's command line: the options of the application context go into
// Http_singleton, the window's own ones stay here for the application object.
class CommandLine
{
public:
    void parse(const QStringList &arguments);

    bool fullScreen = false;
    QString connectUrl;
    QSize kioskSize = QSize(-1, -1);
};
