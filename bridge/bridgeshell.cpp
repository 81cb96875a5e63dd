/*
 * Keeps one process-wide pointer to the installed shell, without owning it.
 */
#include "bridgeshell.h"

namespace {
BridgeShell *g_shell = nullptr;
}

void BridgeShell::install(BridgeShell *shell)
{
    g_shell = shell;
}

BridgeShell *BridgeShell::instance()
{
    return g_shell;
}
