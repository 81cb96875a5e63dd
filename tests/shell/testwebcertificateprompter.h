#pragma once

#include "webcertificateprompter.h"
#include "webview.h"

#include <QList>

// Answers a web view's certificate question for the user and keeps what was asked.
class TestWebCertificatePrompter : public WebCertificatePrompter
{
public:
    TestWebCertificatePrompter() { WebView::set_certificate_prompter(this); }
    ~TestWebCertificatePrompter() override { WebView::set_certificate_prompter(nullptr); }

    bool ask(QWidget *, const Question &question) override
    {
        questions.append(question);
        return accept;
    }

    bool accept = true;
    QList<Question> questions;
};
