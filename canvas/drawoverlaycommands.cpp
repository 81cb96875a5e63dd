/*
 * Cuts a draw-overlay text into named commands, then one command's parameter text into key and
 * value pairs. split() comes first and rewrites the caller's string as it goes.
 */
#include "drawoverlaycommands.h"

#include <QStringList>

QList<DrawOverlayCommands::Command> DrawOverlayCommands::split(QString *stored)
{
    QList<Command> commands;
    if (stored->size() > max_text)
        stored->truncate(max_text);
    // A text of one lone space keeps it and ends at the size test below, giving no commands.
    if (stored->size() > 1 && stored->startsWith(QLatin1Char(' ')))
        stored->remove(0, 1);
    QStringList parts;
    if (!stored->contains(QLatin1Char(':'))) {
        if (stored->size() <= 1)
            return commands;
        stored->append(QLatin1Char(':'));
        parts = stored->split(QLatin1Char(':'), Qt::SkipEmptyParts);
    } else {
        parts = stored->split(QLatin1Char(':'));
    }
    for (const QString &part : parts) {
        if (commands.size() >= max_commands)
            break;
        const int open = part.indexOf(QLatin1Char('{'));
        Command command{part, part};
        if (open >= 0) {
            command.name = part.left(open);
            const int close = part.indexOf(QLatin1Char('}'), open + 1);
            // "A{x=1;y=2}" has open 1 and close 9, so mid(2, 7) gives "x=1;y=2". A missing "}"
            // takes the rest.
            command.parameters = close >= 0 ? part.mid(open + 1, close - open - 1) : part.mid(open + 1);
        }
        command.parameters.remove(QLatin1Char('}'));
        if (!command.name.isEmpty())
            commands.append(command);
    }
    return commands;
}

bool DrawOverlayCommands::read_parameters(const QString &parameters, QHash<QString, QString> *values)
{
    const QStringList items = parameters.split(QLatin1Char(';'));
    for (const QString &item : items) {
        const QStringList pieces = item.split(QLatin1Char('='));
        // Empty text fails here too, and pairs read before the failure stay in values.
        if (pieces.size() < 2)
            return false;
        values->insert(pieces.at(0), pieces.at(1));
    }
    return true;
}
