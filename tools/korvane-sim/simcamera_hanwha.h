#pragma once

#include "simcamerapersonality.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

struct SimRequest;
struct SimResponse;

// A Hanwha camera's PTZ over SUNAPI: GET /stw-cgi/ptzcontrol.cgi with
// msubmenu continuous (Pan, Tilt, Zoom, NormalizedSpeed), stop
// (OperationType), relative (ZoomPulse), areazoom (X1, Y1, X2, Y2 in
// ten-thousandths, Type) or preset (Preset), action "control"; and GET
// /stw-cgi/ptzconfig.cgi msubmenu preset with action view (the preset list,
// as JSON or as text lines "Channel.c.Preset.p.Name=name"), add (Preset,
// Name) or remove (Preset). Answers "OK", or "NG" with an error code.
//
// Each accepted command is kept with the time it arrived (ms since the
// personality was made) as "<msubmenu>[ <Key>=<value>…]", the parameters
// after msubmenu and action in the order sent.
class SimCameraHanwha : public SimCameraPersonality
{
public:
    enum class ListFormat { Json, Text };
    struct Command
    {
        QString line;
        qint64 ms = 0;
    };

    SimCameraHanwha();

    static QString name_() { return QStringLiteral("hanwha"); }
    QString name() const override { return name_(); }
    void install(SimCamera &camera) override;

    void setListFormat(ListFormat format);
    // The next answers, in order, whatever the request (status 200).
    void scriptAnswer(const QByteArray &body);

    QList<Command> commands() const;
    QStringList lines() const;
    // Whether channel `c` is moving after its last command.
    bool moving(int channel) const;
    QMap<int, QString> presets(int channel) const;
    void setPreset(int channel, int number, const QString &name);

    SimResponse handle(const SimRequest &request);

private:
    SimResponse list(int channel) const;

    mutable QMutex m_mutex;
    QElapsedTimer m_clock;
    ListFormat m_format = ListFormat::Json;
    QList<QByteArray> m_script;
    QList<Command> m_commands;
    QMap<int, bool> m_moving;
    QMap<int, QMap<int, QString>> m_presets;
};
