#include "export_error.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The box that shows an export error (its texts on the export rows are
// tst_export_row_fake's).
class TestExportError : public QObject
{
    Q_OBJECT

private slots:
    // Shown for real (offscreen) and closed by its one button.
    void errorBox()
    {
        export_error errors(nullptr);
        QString title, text;
        QWidget *parent = reinterpret_cast<QWidget *>(1);
        int buttons = 0;
        bool information = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            title = box->windowTitle();
            text = box->text();
            parent = box->parentWidget();
            buttons = int(box->buttons().size());
            information = box->icon() == QMessageBox::Information;
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(20);
        errors.error_parse(-34); // returns once the box is closed
        QCOMPARE(title, QStringLiteral("Erreur de paramétrage"));
        QCOMPARE(text, QStringLiteral("Arrêt de l'utilisateur."));
        QCOMPARE(parent, nullptr);
        QCOMPARE(buttons, 1);
        QVERIFY(information);
    }
};

QTEST_MAIN(TestExportError)
#include "tst_export_error.moc"
