#include "wzdownload_log.h"

#include "http_singleton.h"
#include "logger.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

namespace {
QMutex &log_mutex()
{
    static QMutex *mutex = new QMutex;
    return *mutex;
}

bool reads_downloading(const QJsonValue &entry)
{
    const QJsonValue flag = entry.toObject().value(QLatin1String("is_downloading"));
    if (flag.isBool())
        return flag.toBool();
    if (flag.isDouble())
        return flag.toDouble() != 0.0;
    if (flag.isString()) {
        const QString text = flag.toString().toLower();
        return text == QLatin1String("1") || text == QLatin1String("true");
    }
    return false;
}

QString text_member(const QJsonObject &entry, const char *key, bool *present)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    *present = entry.contains(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}
}

QString WZDownload_log::download_dir()
{
    return QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label() + QStringLiteral("/WZDOWNLOAD");
}

QString WZDownload_log::download_log_path()
{
    return download_dir() + QStringLiteral("/.download_log.json");
}

QJsonDocument WZDownload_log::read_download_log()
{
    QDir().mkpath(download_dir());
    QFile file(download_log_path());
    if (!file.exists())
        return QJsonDocument(QJsonObject());
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("WZDownload_log:: Couldn't open file for read: ") + file.fileName());
        return QJsonDocument(QJsonObject());
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        logLine(QStringLiteral("WZDownload_log:: JSON parse error: ") + error.errorString() + QStringLiteral(" @offset ")
                + QString::number(error.offset));
        return QJsonDocument(QJsonObject());
    }
    return document;
}

void WZDownload_log::write_download_log(const QJsonDocument &document)
{
    QDir().mkpath(download_dir());
    QSaveFile file(download_log_path());
    if (!file.open(QIODevice::WriteOnly)) {
        logLine(QStringLiteral("WZDownload_log:: Couldn't open file for write: ") + file.fileName());
        return;
    }
    file.write(document.toJson(QJsonDocument::Compact));
    if (!file.commit())
        logLine(QStringLiteral("WZDownload_log:: Failed to commit save file: ") + file.fileName());
}

void WZDownload_log::clear_download_log()
{
    logText("[INFO] WZDownload_log :: clear download log ");
    QMutexLocker locker(&log_mutex());
    write_download_log(QJsonDocument(QJsonObject()));
}

QStringList WZDownload_log::keys_with_state(const QJsonObject &journal, bool downloading)
{
    QStringList keys;
    for (auto it = journal.constBegin(); it != journal.constEnd(); ++it) {
        if (reads_downloading(it.value()) == downloading)
            keys.append(it.key());
    }
    return keys;
}

QList<DownloadFileRecord> WZDownload_log::get_downloading_files()
{
    QMutexLocker locker(&log_mutex());
    const QJsonObject journal = read_download_log().object();
    QList<DownloadFileRecord> records;
    for (const QString &key : keys_with_state(journal, true)) {
        logLine(QStringLiteral("WZDownload_log::jsonObject :: key  ") + key);
        const QJsonObject entry = journal.value(key).toObject();
        DownloadFileRecord record;
        record.set_register_path(key);
        bool present = false;
        QString value = text_member(entry, "file_name", &present);
        if (present)
            record.set_file_name(value);
        value = text_member(entry, "file_size", &present);
        if (present)
            record.set_file_size(value);
        value = text_member(entry, "file_url", &present);
        if (present)
            record.set_file_url(value);
        value = text_member(entry, "archive_path", &present);
        if (present)
            record.set_archive_path(value);
        records.append(record);
    }
    return records;
}

void WZDownload_log::clear_finished()
{
    QMutexLocker locker(&log_mutex());
    QJsonObject journal = read_download_log().object();
    const QStringList finished = keys_with_state(journal, false);
    for (const QString &key : finished)
        journal.remove(key);
    logLine(QStringLiteral("[INFO] WZDownload_log :: clear finished :: removed %1 entries, kept %2")
                .arg(finished.size())
                .arg(journal.size()));
    write_download_log(QJsonDocument(journal));
}
