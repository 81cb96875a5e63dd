#pragma once

#include <QString>
#include <QtGlobal>

// Every log line of the program passes messageHandler: stamped, masked, printed
// on the standard error and appended (warnings excepted) to the log file.
void installMessageHandler();
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The caller writes the level word and the component: "[INFO] MAIN :: Quit".
void logLine(const QString &text);
void logText(const char *text);

// The masked copy of a text: passwords, keys, tokens and session identifiers.
QString redactSecrets(const QString &text);
