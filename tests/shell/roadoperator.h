/*
 * Drives modal dialogs from a repeating timer, so code blocked in a dialog's exec() gets its
 * answer from the event loop that exec() itself runs. The test queues expectations in the order
 * the boxes will come; the poll watches the active modal widget, takes the first expectation,
 * inspects the box, photographs it and answers it. Problems do not stop the walk: they are
 * gathered in string lists, to be read afterwards together with the number of expectations still
 * queued.
 */
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>

// The operator of a walk: answers each modal box as it comes, once it has
// been on screen long enough to be painted, after a screenshot; checks that
// the box is whole (inside the screen, over the window, no button text cut,
// check boxes written light on the dark sheet) and keeps what it found.
class RoadOperator : public QObject
{
public:
    RoadOperator()
    {
        // The interval only sets how often poll() looks; how long a box must have been up is
        // measured there with an elapsed timer.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &RoadOperator::poll);
        m_timer.start();
    }

    void setFolder(const QString &folder) { m_folder = folder; }
    void setWindow(QWidget *window) { m_window = window; }
    void setStep(const QString &step) { m_step = step; }
    // Windows of the program that are modal but no question (the Downloads dialog).
    void ignoreTitle(const QString &title) { m_ignored << title; }

    // A box expected next, answered with the first of its buttons that bears one of the texts.
    void expect(const QString &name, const QString &button, const std::function<void()> &after = {})
    {
        // The name is never compared with the box: it labels the screenshot and the messages.
        // Boxes are matched to expectations by order alone, so one missing box shifts all the
        // later answers.
        m_queue.append({name, {button}, Kind::Button, QString(), after});
    }
    void expectAny(const QStringList &name, const QStringList &buttons)
    {
        // Only the first name is kept, as the label. The button texts are tried in the order
        // given.
        m_queue.append({name.value(0), buttons, Kind::Button, QString(), {}});
    }
    // An input box: types the text and accepts.
    void expectText(const QString &name, const QString &text)
    {
        m_queue.append({name, {}, Kind::Text, text, {}});
    }
    // A file box: chooses the path and accepts.
    void expectFile(const QString &name, const QString &path) { m_queue.append({name, {}, Kind::File, path, {}}); }
    // A box that may come when nothing else is expected.
    void allow(const QStringList &name, const QStringList &buttons)
    {
        // A second call replaces the first. The permission is not used up: it answers each box
        // that comes while the queue is empty.
        m_allowed = {name.value(0), buttons, Kind::Button, QString(), {}};
        m_hasAllowed = true;
    }

    // Above zero at the end of a walk means that some expected boxes never came.
    int pending() const { return int(m_queue.size()); }
    QStringList seen() const { return m_seen; }
    QStringList unexpected() const { return m_unexpected; }
    QStringList faults() const { return m_faults; }

    void screenshot(const QString &name)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen || m_folder.isEmpty())
            return;
        const QPixmap picture = screen->grabWindow(0);
        // The counter moves only once a picture is really taken, so the numbers follow the order
        // of the shots: the third, named "save", becomes 03-save.png.
        picture.save(QDir(m_folder).filePath(QStringLiteral("%1-%2.png").arg(++m_shots, 2, 10, QLatin1Char('0')).arg(name)));
    }

    static QString describe(QDialog *d)
    {
        QStringList parts{d->windowTitle()};
        if (auto *box = qobject_cast<QMessageBox *>(d))
            parts << box->text() << box->informativeText();
        else if (auto *input = qobject_cast<QInputDialog *>(d))
            parts << input->labelText();
        // Empty parts are kept: a message box titled T with text A and no informative text reads
        // "T | A | ".
        return parts.join(QStringLiteral(" | "));
    }

private:
    enum class Kind { Button, Text, File };
    struct Expected
    {
        QString name;
        QStringList buttons;
        Kind kind = Kind::Button;
        QString text;
        std::function<void()> after;
    };

    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A box already answered may still be the active one for a moment; m_done keeps it from
        // using up a second expectation. Ignored titles must match exactly.
        if (!dialog || !dialog->isVisible() || dialog == m_done || m_ignored.contains(dialog->windowTitle()))
            return;
        // First sight of this box only starts its clock. If another box comes on top during the
        // wait, the clock starts again for that one.
        if (dialog != m_current) {
            m_current = dialog;
            m_since.start();
            return;
        }
        // Painted and laid out by now.
        if (m_since.elapsed() < 400)
            return;
        m_done = dialog;
        const QString text = describe(dialog);
        // Recorded before the queue is consulted, so seen() also holds the unexpected boxes.
        m_seen << text;
        Expected expected;
        if (!m_queue.isEmpty()) {
            expected = m_queue.takeFirst();
        } else if (m_hasAllowed) {
            expected = m_allowed;
        } else {
            m_unexpected << m_step + QStringLiteral(" :: ") + text;
            screenshot(QStringLiteral("inattendu"));
            // Without an answer the code that opened the box would stay blocked in it, so the box
            // is dismissed and the walk goes on.
            dialog->reject();
            return;
        }
        // Inspection and screenshot must come before the answer, which closes the box.
        inspect(dialog, expected.name);
        screenshot(expected.name);
        answer(dialog, expected);
        // Runs inside the same timer call, so before an exec() that was showing the box can return
        // to its caller. It also runs when answer() had to fall back to reject().
        if (expected.after)
            expected.after();
    }

    void inspect(QDialog *dialog, const QString &name)
    {
        const QRect frame = dialog->frameGeometry();
        const QScreen *screen = dialog->screen();
        if (screen && !screen->geometry().contains(frame))
            m_faults << name + QStringLiteral(" : hors de l'écran ") + rect(frame);
        // Centred over the window, as Qt places a box over its parent.
        if (m_window && m_window->isVisible()) {
            const QPoint off = frame.center() - m_window->frameGeometry().center();
            // Each axis has its own tolerance of 80 pixels: an offset of 80,80 passes, 81,0 is a
            // fault.
            if (qAbs(off.x()) > 80 || qAbs(off.y()) > 80)
                m_faults << name + QStringLiteral(" : pas au-dessus de la fenêtre ") + rect(frame) + QStringLiteral(" / ")
                                + rect(m_window->frameGeometry());
        }
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || button->text().isEmpty() || qobject_cast<QCheckBox *>(button))
                continue;
            // The ampersand marks the shortcut key and is not drawn as such, so it is left out of
            // the width. A text 60 pixels wide needs a button of at least 76.
            const int needed = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
            if (button->width() < needed + 16)
                m_faults << name + QStringLiteral(" : bouton coupé « ") + button->text()
                                + QStringLiteral(" » %1 < %2").arg(button->width()).arg(needed + 16);
        }
        for (QCheckBox *check : dialog->findChildren<QCheckBox *>()) {
            if (!check->isVisible())
                continue;
            // The text part, right of the indicator: some pixels light on the dark box.
            const QImage image = check->grab().toImage();
            int light = 0;
            // Starts at a quarter of the width to leave the indicator out: in a box 200 pixels
            // wide, columns 50 to 199 are counted. Fewer than 20 light pixels there means the text
            // cannot be read.
            for (int x = image.width() / 4; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    light += image.pixelColor(x, y).lightness() > 150 ? 1 : 0;
            if (light < 20)
                m_faults << name + QStringLiteral(" : case à cocher illisible « ") + check->text() + QStringLiteral(" »");
        }
    }

    static QString rect(const QRect &r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    void answer(QDialog *dialog, const Expected &expected)
    {
        switch (expected.kind) {
        case Kind::Text:
            // A box of another type leaves the switch and ends in the common fallback below, which
            // records and rejects it.
            if (auto *input = qobject_cast<QInputDialog *>(dialog)) {
                input->setTextValue(expected.text);
                input->accept();
                return;
            }
            break;
        case Kind::File:
            if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
                files->setDirectory(QFileInfo(expected.text).absolutePath());
                files->selectFile(expected.text);
                if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(QFileInfo(expected.text).fileName());
                // accept() is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the cast still reaches the file dialog's own version.
                static_cast<QDialog *>(files)->accept();
                return;
            }
            break;
        case Kind::Button:
            // The wanted texts form the outer loop, so an earlier text wins whatever the order of
            // the buttons. They must be given without ampersands, since only the button's text is
            // stripped.
            for (const QString &wanted : expected.buttons) {
                for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
                    if (b->isVisible() && QString(b->text()).remove(QLatin1Char('&')) == wanted) {
                        b->click();
                        return;
                    }
                }
            }
            break;
        }
        m_unexpected << m_step + QStringLiteral(" :: sans la réponse attendue (") + expected.name
                            + QStringLiteral(") :: ") + describe(dialog);
        dialog->reject();
    }

    QTimer m_timer;
    QList<Expected> m_queue;
    Expected m_allowed;
    bool m_hasAllowed = false;
    // Guarded pointers become null when a dialog is deleted, so a new box created at the same
    // address is not taken for the old one.
    QPointer<QDialog> m_current;
    QPointer<QDialog> m_done;
    QElapsedTimer m_since;
    QPointer<QWidget> m_window;
    QString m_folder;
    QString m_step;
    int m_shots = 0;
    QStringList m_seen;
    QStringList m_unexpected;
    QStringList m_faults;
    QStringList m_ignored;
};
