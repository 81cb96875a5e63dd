#pragma once

#include "reporterprompter.h"

#include <QStringList>

// Answers the report form's questions and notes them as "title|text", and
// the word on a sent report as "ok|title|text" or "not ok|title|text".
class TestReporterPrompter : public ReporterPrompter
{
public:
    TestReporterPrompter() { install(this); }
    ~TestReporterPrompter() override { install(nullptr); }
    void warn(QWidget *, const QString &title, const QString &text) override { asked << title + '|' + text; }
    bool confirmDelete(QWidget *, const QString &title, const QString &text, const QString &informative) override
    {
        asked << title + '|' + text + '|' + informative;
        return answerDelete;
    }
    void inform(const QString &title, const QString &text, bool ok) override
    {
        told << (ok ? QStringLiteral("ok|") : QStringLiteral("not ok|")) + title + '|' + text;
    }
    QStringList asked;
    QStringList told;
    bool answerDelete = false;
};
