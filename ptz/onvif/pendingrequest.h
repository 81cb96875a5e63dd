#pragma once

#include <QString>

// The one operator command an ONVIF driver keeps while it is not ready: a
// gesture with its do_PTZ arguments, or a preset ("PRESET:<action>") or focus
// ("FOCUS:<operation>[:<word>]") entry.
struct PendingRequest
{
    QString command;
    bool zoomOnly = false;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int width = -1;
    int height = -1;
    int channel = 1;
    int areaWidth = -1;
    int areaHeight = -1;

    enum class Kind { Preset, Gesture, FocusSetMode, FocusOnePush, FocusContinuous, FocusStep, FocusGetStatus,
                      FocusStop, Nothing };
    struct Dispatch
    {
        Kind kind = Kind::Nothing;
        int value = 0; // the focus mode (1 auto, 2 manual) or direction (1 near, 2 far)
    };

    // A gesture; the channel is raised to at least 1.
    static PendingRequest gesture(const QString &type, bool zoomOnly, int width, int height, int channel, float x,
                                  float y, float z, int areaWidth, int areaHeight);
    // A preset or focus entry with the default values.
    static PendingRequest entry(const QString &text, float x = 0.0f);

    // What a flush sends for this entry.
    Dispatch dispatch() const;
};
