#pragma once

#include "userworkspaceprompter.h"

// The workspace boxes as modal message boxes in the program's dialog style.
class MessageBoxWorkspacePrompter : public UserWorkspacePrompter
{
public:
    void show_result(const Notice &notice) override;
    Choice ask_restore(QWidget *parent) override;
    Choice ask_save(QWidget *parent, bool autoload) override;
};
