#pragma once

#include "encrypt.h"
#include "playerprompter.h"
#include "vivezozuinferfacecontroller.h"
#include "wzfile.h"
#include "wzindexmanager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// A recordings root written file by file, for the controller's day data and
// camera lists: recordings with a seek index of one line, alarm pictures,
// previews, encrypted tags and camera index files, and the day index written
// by the recording store's own indexer over the lists a test gives.
class PlayerDayFixture
{
public:
    explicit PlayerDayFixture(const QString &root_name = QStringLiteral("korvane_0a1b-2c3d-4e5f-6789"))
    {
        root = tmp.path() + QLatin1Char('/') + root_name;
        QDir().mkpath(root);
    }

    QString day(const QString &date) const { return root + QLatin1Char('/') + date; }

    // root/rel with the given bytes.
    QString file(const QString &rel, const QByteArray &bytes = "x") const
    {
        const QString path = root + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("fixture: cannot write %s", qPrintable(path));
        return path;
    }

    // A minute of camera `camera` in date/time with a one-line index beside
    // it; the data path. With seek = false the index is left out.
    QString recording(const QString &date, const QString &time, int camera, const QString &ext = ".wzvideo",
                      bool seek = true) const
    {
        const QString compact = QString(date).remove(QLatin1Char('-'));
        const QString base = date + QLatin1Char('/') + time + QLatin1Char('/') + QString::number(camera) +
                             QLatin1Char('_') + compact + QLatin1Char('_') + time;
        const QString data = file(base + ext, "0123456789");
        if (seek) {
            const bool audio = ext.compare(QLatin1String(".wzaudio"), Qt::CaseInsensitive) == 0;
            const QString line = compact + time + (audio ? QStringLiteral("000:audio1:audio/aac:10\n")
                                                         : QStringLiteral("000:video1:frame/h264:160x120:1:10\n"));
            file(base + (audio ? QStringLiteral(".wzaudioseek") : QStringLiteral(".wzseek")), line.toUtf8());
        }
        return data;
    }

    QString tag(const QString &rel, const QByteArray &json) const
    {
        const QString path = root + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        if (Encrypt().encryptToFile(json, QFile::encodeName(path).constData()) != 1)
            qFatal("fixture: cannot encrypt %s", qPrintable(path));
        return path;
    }

    QString nfo(const QString &rel, const QHash<int, QString> &cameras) const
    {
        const QString path = root + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        WZFile::create_wznfo_index_file(QFileInfo(path), cameras);
        return path;
    }

    // The day index of date over the lists as given (absolute paths).
    void index(const QString &date, const QStringList &videos, const QStringList &alarms = {},
               const QStringList &tags = {}, const QStringList &audios = {}, const QStringList &previews = {}) const
    {
        const auto infos = [](const QStringList &paths) {
            QList<QFileInfo> out;
            for (const QString &p : paths)
                out.append(QFileInfo(p));
            return out;
        };
        if (!WZIndexManager().create_wzindexfile(day(date), infos(videos), infos(alarms), infos(tags), infos(audios),
                                                 infos(previews)))
            qFatal("fixture: cannot index %s", qPrintable(date));
    }

    QTemporaryDir tmp;
    QString root;
};

// Answers and counts the controller's modal messages.
struct RecordingPlayerPrompter : PlayerPrompter
{
    void message(QMessageBox::Icon icon, const QString &title, const QString &text) override
    {
        messages << QStringLiteral("%1|%2|%3").arg(int(icon)).arg(title, text);
        if (on_message)
            on_message();
    }
    QStringList messages;
    std::function<void()> on_message;
};

// Selects root and date and waits for the day's camera list; the signal's
// arguments (names, or the error text).
inline QStringList load_day(VIVezozuInferfaceController &c, const QString &root, const QString &date)
{
    c.get_available_days(root);
    c.set_selected_date(date);
    QSignalSpy ready(&c, &VIVezozuInferfaceController::camerasForDateReady);
    QSignalSpy failed(&c, &VIVezozuInferfaceController::camerasForDateError);
    c.get_cameras_for_date_async(date);
    if (!QTest::qWaitFor([&] { return ready.count() + failed.count() > 0; }, 20000))
        return {QStringLiteral("timeout")};
    if (!failed.isEmpty())
        return {QStringLiteral("error: ") + failed.first().first().toString()};
    return ready.first().first().toStringList();
}
