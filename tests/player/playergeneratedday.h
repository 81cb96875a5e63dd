#pragma once

#include "playerdayfixture.h"
#include "recordingsgenerator.h"

// A day written by the recordings generator (real H.264 minutes that the
// engine decodes) and indexed by the recording store's own indexer, loaded
// into a controller.
struct PlayerGeneratedDay
{
    // Cameras 3 "Hall", 5 "Cour" (stream 2 only) and 7 "Rue", minutes from
    // 10:15:00.
    explicit PlayerGeneratedDay(int minutes = 3, QList<RecCameraPlan> cameras = {}, const QString &parent = {})
    {
        const QString above = parent.isEmpty() ? tmp.path() : tmp.path() + QLatin1Char('/') + parent;
        RecordingsGenerator gen(above, QStringLiteral("korvane_0a1b-2c3d-4e5f-6789"));
        root = gen.root();
        RecDayPlan plan;
        plan.date = QDate(2024, 3, 12);
        plan.start = QTime(10, 15, 0);
        plan.minutes = minutes;
        plan.seconds = 2;
        plan.previews = false;
        plan.journal = false;
        plan.cameras = cameras.isEmpty() ? QList<RecCameraPlan>{RecCameraPlan(3, QStringLiteral("Hall")),
                                                                RecCameraPlan(5, QStringLiteral("Cour"), {2}),
                                                                RecCameraPlan(7, QStringLiteral("Rue"))}
                                         : cameras;
        day = gen.add_day(plan);
    }

    // The data file of camera at hh:mm of the day.
    QString file(int camera, const QString &hhmm) const
    {
        const QString time = hhmm + QStringLiteral("00");
        return day.folder + QLatin1Char('/') + time + QLatin1Char('/') + QString::number(camera) +
               QStringLiteral("_20240312_") + time + QStringLiteral(".wzvideo");
    }

    // Indexes the day over the given video files (all generated ones when
    // empty) and loads it into c.
    QStringList load(VIVezozuInferfaceController &c, QStringList videos = {}) const
    {
        if (videos.isEmpty())
            videos = day.video_paths();
        QList<QFileInfo> infos;
        for (const QString &p : videos)
            infos.append(QFileInfo(p));
        WZIndexManager().create_wzindexfile(day.folder, infos, {}, {}, {}, {});
        return load_day(c, root, QStringLiteral("2024-03-12"));
    }

    static QString ms(const QTime &t) { return QString::number(t.msecsSinceStartOfDay()); }

    QTemporaryDir tmp;
    QString root;
    RecDay day;
};
