#pragma once

#include "playerprompter.h"

// The player's messages as parentless modal QMessageBox windows.
class MessageBoxPlayerPrompter : public PlayerPrompter
{
public:
    void message(QMessageBox::Icon icon, const QString &title, const QString &text) override;
};
