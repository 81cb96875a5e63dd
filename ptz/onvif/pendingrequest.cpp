/*
 * Packs an operator command into a value record and later sorts it, by its text alone, into what a
 * flush has to send. gesture() and entry() store the text unchecked; dispatch() judges it and does
 * not look at the coordinates or sizes.
 */
#include "pendingrequest.h"

#include <QStringList>

PendingRequest PendingRequest::gesture(const QString &type, bool zoomOnly, int width, int height, int channel,
                                       float x, float y, float z, int areaWidth, int areaHeight)
{
    PendingRequest r;
    r.command = type;
    r.zoomOnly = zoomOnly;
    r.x = x;
    r.y = y;
    r.z = z;
    r.width = width;
    r.height = height;
    r.channel = qMax(1, channel);
    r.areaWidth = areaWidth;
    r.areaHeight = areaHeight;
    return r;
}

PendingRequest PendingRequest::entry(const QString &text, float x)
{
    PendingRequest r;
    r.command = text;
    r.x = x;
    return r;
}

PendingRequest::Dispatch PendingRequest::dispatch() const
{
    Dispatch d;
    if (command.startsWith(QLatin1String("PRESET:"), Qt::CaseInsensitive)) {
        d.kind = Kind::Preset;
        return d;
    }
    // Text with neither prefix, the empty text included, counts as a gesture.
    if (!command.startsWith(QLatin1String("FOCUS:"), Qt::CaseInsensitive)) {
        d.kind = Kind::Gesture;
        return d;
    }
    // Empty parts are dropped: "FOCUS:" alone leaves one part and stays Nothing, while
    // "FOCUS::Stop" reads as "FOCUS:Stop".
    const QStringList parts = command.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return d;
    const QString word = parts.at(1);
    const QString third = parts.value(2).toUpper();
    auto is = [&word](const char *w) { return word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; };
    // 0 marks a missing or unknown word and leaves the result at Nothing. "focus:step:far" has
    // "FAR" as its third part and gives FocusStep with value 2.
    auto direction = [&third]() { return third == QLatin1String("NEAR") ? 1 : third == QLatin1String("FAR") ? 2 : 0; };
    if (is("SetMode")) {
        const int mode = third == QLatin1String("AUTO") ? 1 : third == QLatin1String("MANUAL") ? 2 : 0;
        if (mode)
            d = {Kind::FocusSetMode, mode};
    } else if (is("OnePush")) {
        d.kind = Kind::FocusOnePush;
    } else if (is("Continuous")) {
        if (direction())
            d = {Kind::FocusContinuous, direction()};
    } else if (is("Step")) {
        if (direction())
            d = {Kind::FocusStep, direction()};
    } else if (is("GetStatus")) {
        d.kind = Kind::FocusGetStatus;
    } else if (is("Stop")) {
        d.kind = Kind::FocusStop;
    }
    return d;
}
