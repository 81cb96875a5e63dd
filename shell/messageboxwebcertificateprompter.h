#pragma once

#include "webcertificateprompter.h"

// The certificate question as a warning or critical message box whose reject
// button is the default.
class MessageBoxWebCertificatePrompter : public WebCertificatePrompter
{
public:
    bool ask(QWidget *parent, const Question &question) override;
};
