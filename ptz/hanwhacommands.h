#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The SUNAPI request texts of the Hanwha driver, free of driver state: the
// movement table of the gestures, the preset requests, and the query encoding.
class HanwhaCommands
{
public:
    using Params = QList<QPair<QString, QString>>;

    // Rounded half away from zero, clamped to -100..100; NaN gives 0.
    static int speedPercent(float v);
    static bool isStopVector(float x, float y, float z);
    // The channel a request names: the argument when 0 or more, otherwise the
    // channel text (0 when it is no 32-bit number), -1 with an empty text.
    static int resolveChannel(int argument, const QString &channelText);

    // "msubmenu", "action", then every pair of params, leaving out each pair
    // whose value is empty.
    static Params items(const QString &msubmenu, const QString &action, const Params &params);
    // "?" and those items as a query, each key and value percent-encoded, so
    // no value adds a field.
    static QString query(const QString &msubmenu, const QString &action, const Params &params);
    // The address followed by that query; empty when the address is.
    static QString request(const QString &address, const QString &msubmenu, const QString &action,
                           const Params &params);

    // One gesture of do_PTZ: its control request, the command it is sent
    // under, and whether it is the false click that a stop must follow.
    struct Gesture
    {
        bool known = false;
        QString msubmenu;
        Params params;
        QString command;
        bool falseClic = false;
    };
    // Non-finite x, y and z count as 0. The "Channel" pair is appended when
    // `channel` is 0 or more.
    static Gesture gesture(const QString &type, int imageWidth, int imageHeight, int channel, float x, float y,
                           float z, int areaWidth, int areaHeight, const QString &panTiltSpeed,
                           const QString &zoomSpeed);

    // 1 with an empty channel text, else its value (0 when it is no number).
    static int presetChannel(const QString &channelText);
    static bool isPresetNumber(const QString &text);

    struct Preset
    {
        QString error; // the log line of a refusal; empty when the request goes out
        QString command;
        QString label;
        bool config = false;
        QString msubmenu;
        QString action;
        Params params;
    };
    static Preset preset(const QString &action, const QString &token, int channel);
};
