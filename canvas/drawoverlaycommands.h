#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Reads the draw-overlay text of a stream part: commands "NAME{key=value;...}"
// joined by ":". Outside input, so what it hands on is bounded: at most
// max_commands commands from at most max_text characters. Widget-free.
class DrawOverlayCommands
{
public:
    struct Command
    {
        QString name;
        QString parameters;
    };

    static constexpr int max_commands = 256;
    static constexpr int max_text = 64 * 1024;
    static constexpr int max_value_length = 256;

    // Brings the stored text to its canonical form in place (one leading space
    // dropped, a ":" appended to a text without one) and returns its commands;
    // parts without a name are left out.
    static QList<Command> split(QString *stored);

    // key -> value of one command; false when a parameter lacks "=" (the whole
    // command is then dropped). A later key overrides an earlier one.
    static bool read_parameters(const QString &parameters, QHash<QString, QString> *values);
};
