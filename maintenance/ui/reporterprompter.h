#pragma once

#include <QString>

class QWidget;

// The crash report form's two questions: a missing field, and whether to
// delete the report; and the word on a sent report once the form has closed.
// The default shows the form's styled message boxes; tests install one that
// answers for the user.
class ReporterPrompter
{
public:
    virtual ~ReporterPrompter() = default;
    virtual void warn(QWidget *parent, const QString &title, const QString &text) = 0;
    // True for "Supprimer"; "Annuler" or closing the box is false.
    virtual bool confirmDelete(QWidget *parent, const QString &title, const QString &text,
                               const QString &informative) = 0;
    // Shown without blocking anything; ok: the report went.
    virtual void inform(const QString &title, const QString &text, bool ok) = 0;

    static ReporterPrompter *current();
    static void install(ReporterPrompter *prompter);
};
