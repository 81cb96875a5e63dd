#pragma once

#include <QString>

class QWidget;

// The question a web view asks when a page's certificate fails verification.
// The view installs a message box by default; tests install one that answers.
class WebCertificatePrompter
{
public:
    struct Question
    {
        bool danger = false; // "danger" box, else "warning"
        QString title;
        QString text;
        QString informativeText;
        QString detailedText;
        QString acceptText;
        QString rejectText;
        QString url;
    };

    virtual ~WebCertificatePrompter() = default;

    // Runs modally over parent; true when the user accepted the certificate.
    virtual bool ask(QWidget *parent, const Question &question) = 0;
};
