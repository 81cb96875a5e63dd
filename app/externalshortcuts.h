#pragma once

#include <QList>
#include <QObject>

class Shortcut;

// The deployer's custom shortcuts, "external/shortcuts.conf". The shortcuts are
// children of this object.
class ExternalShortcuts : private QObject
{
    Q_OBJECT
public:
    ExternalShortcuts();

    // Parses the file, appends to the list and returns it; call once per object.
    QList<Shortcut *> get_shortcuts_list();
    void parse_shortcuts_file();

private:
    QList<Shortcut *> m_shortcuts;
};
