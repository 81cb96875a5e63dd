#pragma once

#include "sslprompter.h"

#include <functional>

class QWidget;

// The certificate question as a warning message box with the buttons "Oui",
// "Non" and, when offered, "Oui et sauvegarder". The parent window comes from
// the function given by the program (the active main window).
class MessageBoxSslPrompter : public SslPrompter
{
public:
    using ParentProvider = std::function<QWidget *()>;

    explicit MessageBoxSslPrompter(ParentProvider parent = {});

    Answer ask(const Question &question) override;

private:
    ParentProvider m_parent;
};
