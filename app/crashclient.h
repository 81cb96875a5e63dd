#pragma once

#include <QString>

// The client side of the crash handler: starts the handler program as a process
// of its own, then catches the fatal signals and hands each crash to it so that
// a dump lands in the database folder. The signal path is async-signal-safe.
class CrashClient
{
public:
    // Starts the handler and installs the signal handlers; waits for the handler
    // to be ready. False when the handler cannot be started (nothing installed).
    static bool StartHandler(const QString &handler, const QString &database, const QString &metrics);

    // Whether the signal handlers are installed in this process.
    static bool IsActive();
};
