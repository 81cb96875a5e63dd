/*
 * Lets a test get past dialogs that block it in exec(). A timer keeps firing inside the dialog's
 * own event loop, where poll() finds the active modal dialog, records its texts in seen and runs
 * the next queued answer. Answers are used in the order they were queued, so a test queues them
 * before the action that opens the dialogs.
 */
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

// Answers the modal dialogs a test provokes, one queued answer per dialog, and
// keeps what each dialog said: its title and texts joined by " | ".
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QDialog *)>;

    ModalAnswerer()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        m_timer.start();
    }

    void queue(const Answer &answer) { m_answers.append(answer); }
    // Clicks the button with this text (message boxes and button boxes).
    void click(const QString &text)
    {
        queue([text](QDialog *d) {
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
                // The & that marks a shortcut is removed, so "&Yes" matches "Yes". If no button
                // matches, the dialog is rejected and does not stay open.
                if (b->text().remove(QLatin1Char('&')) == text) {
                    b->click();
                    return;
                }
            }
            d->reject();
        });
    }
    // Types into an input dialog and accepts it.
    void type(const QString &text)
    {
        queue([text](QDialog *d) {
            if (auto *input = qobject_cast<QInputDialog *>(d)) {
                input->setTextValue(text);
                input->accept();
            } else {
                d->reject();
            }
        });
    }
    void reject() { queue([](QDialog *d) { d->reject(); }); }

    QStringList seen;

    static QString describe(QDialog *d)
    {
        QStringList parts{d->windowTitle()};
        if (auto *box = qobject_cast<QMessageBox *>(d)) {
            // An empty informative text still adds a part, so such a box reads "Title | text | "
            // with a trailing separator.
            parts << box->text() << box->informativeText();
        } else if (auto *input = qobject_cast<QInputDialog *>(d)) {
            parts << input->labelText();
            if (input->textEchoMode() == QLineEdit::Password)
                parts << QStringLiteral("(password)");
        }
        return parts.join(QStringLiteral(" | "));
    }

private:
    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A dialog stays active over several ticks, and without the comparison with m_last it
        // would use up one answer per tick.
        if (!dialog || dialog == m_last || !dialog->isVisible())
            return;
        m_last = dialog;
        seen << describe(dialog);
        // A dialog nobody expected is closed, so the test goes on instead of hanging, and seen
        // still shows it.
        if (m_answers.isEmpty()) {
            dialog->reject();
            return;
        }
        const Answer answer = m_answers.takeFirst();
        answer(dialog);
    }

    QTimer m_timer;
    QList<Answer> m_answers;
    // A QPointer becomes null when its dialog is deleted, so a later dialog at the same address
    // still counts as new.
    QPointer<QDialog> m_last;
};
