/*
 * Keeps one process-wide shell pointer, null until install() sets it.
 */
#include "bandeaushell.h"

namespace {
BandeauShell *g_shell = nullptr;
}

void BandeauShell::install(BandeauShell *shell)
{
    g_shell = shell;
}

BandeauShell *BandeauShell::instance()
{
    return g_shell;
}
