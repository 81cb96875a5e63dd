#pragma once

#include <QMessageBox>
#include <QString>

// The modal messages of the player's controller. The controller uses the
// standard message boxes unless another prompter is installed (tests answer
// here). Each call returns when the message was closed.
class PlayerPrompter
{
public:
    virtual ~PlayerPrompter() = default;
    virtual void message(QMessageBox::Icon icon, const QString &title, const QString &text) = 0;
};
