/*
 * Finds the widgets of an ExportWithOptionsDialog by type, text or layout position, so that tests
 * can drive and inspect it without access to its members. Lookups run afresh on each call and
 * store nothing. The option list is read through the scroll area's layout, either as text lines or
 * as the names of checked boxes.
 */
#pragma once

#include "exportwithoptionsdialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

// Reads the export options dialog's widgets the way a user sees them.
struct ExportDialogProbe
{
    // Held by reference, so the dialog must outlive the probe.
    ExportWithOptionsDialog &dialog;

    QFileDialog *chooser() const { return dialog.findChild<QFileDialog *>(); }
    // What the chooser's button or Enter does.
    void acceptChooser() const { static_cast<QDialog *>(chooser())->accept(); }
    // Needs a chooser with a button box inside it, as neither lookup is checked for null.
    QAbstractButton *acceptButton() const
    {
        return chooser()->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
    }
    // Matches the exact visible text, including the typographic apostrophe; a changed label makes
    // this return null.
    QCheckBox *integration() const
    {
        for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
            if (box->text() == QStringLiteral("Intégration du logiciel d’exploitation"))
                return box;
        }
        return nullptr;
    }
    // The plain text format sets this label apart, as a QLabel starts out with automatic format
    // detection.
    QLabel *status() const
    {
        for (QLabel *label : dialog.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (label->parentWidget() == &dialog && label->textFormat() == Qt::PlainText)
                return label;
        }
        return nullptr;
    }
    QPushButton *retry() const
    {
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Réessayer"))
                return button;
        }
        return nullptr;
    }
    QToolButton *optionsButton() const { return dialog.findChild<QToolButton *>(); }
    QScrollArea *scroll() const { return dialog.findChild<QScrollArea *>(); }
    // Takes hidden boxes too, unlike layoutText(), and so does checkedNames().
    QList<QCheckBox *> boxes() const
    {
        QList<QCheckBox *> out;
        QLayout *layout = scroll()->widget()->layout();
        for (int i = 0; i < layout->count(); ++i) {
            if (auto *box = qobject_cast<QCheckBox *>(layout->itemAt(i)->widget()))
                out << box;
        }
        return out;
    }
    // The option list from the top: "H:<heading>", "-" for a line, "B:<box>"
    // ("B*:" when checked), "L:<label>".
    QStringList layoutText() const
    {
        QStringList out;
        QLayout *layout = scroll()->widget()->layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *widget = layout->itemAt(i)->widget();
            // Spacers have no widget. isHidden() is about explicit hiding, so the list can be read
            // before the dialog is shown.
            if (!widget || widget->isHidden())
                continue;
            // QLabel derives from QFrame, so labels are tested before lines. A checked box "Audio"
            // gives "B*:Audio".
            if (auto *box = qobject_cast<QCheckBox *>(widget))
                out << (box->isChecked() ? "B*:" : "B:") + box->text();
            else if (auto *label = qobject_cast<QLabel *>(widget))
                out << (label->font().bold() ? "H:" : "L:") + label->text();
            else if (auto *frame = qobject_cast<QFrame *>(widget); frame && frame->frameShape() == QFrame::HLine)
                out << "-";
        }
        return out;
    }
    QStringList checkedNames() const
    {
        QStringList out;
        for (QCheckBox *box : boxes()) {
            if (box->isChecked())
                out << box->property("name").toString();
        }
        return out;
    }
};

// The name feeds three fields: "a.zip" gives an address ending in /packages/a.zip, the name itself
// and the digest "sha-a.zip".
inline ExportWithOptionsDialog::SelectedDownload package(const QString &name, const QString &arch = QString(),
                                                         const QString &os = QString())
{
    return {QUrl(QStringLiteral("http://127.0.0.1/packages/") + name), name, arch,
            QStringLiteral("sha-") + name, os};
}
