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

// The log file's path (the data directory's "wzlogfile.log").
QString logFilePath();
// Drops the first `sentBytes` bytes of the log file under the logger's lock and
// keeps what was written after them (all of it when sentBytes < 0: the file is
// emptied). A file that started afresh meanwhile is kept as it is.
void logTruncateSent(qint64 sentBytes);

// The masked copy of a text: passwords, keys, tokens and session identifiers.
QString redactSecrets(const QString &text);
