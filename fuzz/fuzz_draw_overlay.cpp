// The draw-overlay text of a stream part, as any server may send it.
#include "drawoverlaycommands.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString stored = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QList<DrawOverlayCommands::Command> commands = DrawOverlayCommands::split(&stored);
    if (commands.size() > DrawOverlayCommands::max_commands || stored.size() > DrawOverlayCommands::max_text + 1)
        __builtin_trap();
    for (const DrawOverlayCommands::Command &command : commands) {
        QHash<QString, QString> values;
        DrawOverlayCommands::read_parameters(command.parameters, &values);
    }
    return 0;
}
