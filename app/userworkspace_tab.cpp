/*
 * Stores one saved tab; a default-built one has id -1.
 */
#include "userworkspace_tab.h"

UserWorkspace_Tab::UserWorkspace_Tab() = default;

UserWorkspace_Tab::UserWorkspace_Tab(int tab_id, const QString &tab_url)
    : m_tab_id(tab_id), m_tab_url(tab_url)
{
}
