#include "messageboxsslprompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using Answer = SslPrompter::Answer;
Q_DECLARE_METATYPE(SslPrompter::Answer)

// The certificate question as the program asks it: a warning box over the
// window the program names, with its buttons.
class TestMessageBoxSslPrompter : public QObject
{
    Q_OBJECT
private slots:
    void messageBoxButtons_data();
    void messageBoxButtons();
};

void TestMessageBoxSslPrompter::messageBoxButtons_data()
{
    QTest::addColumn<bool>("offerSave");
    QTest::addColumn<QString>("click"); // empty: the box is closed
    QTest::addColumn<Answer>("answer");
    QTest::newRow("two buttons, Oui") << false << "Oui" << Answer::Accepted;
    QTest::newRow("two buttons, Non") << false << "Non" << Answer::Refused;
    QTest::newRow("three buttons, save") << true << "Oui et sauvegarder" << Answer::AcceptedAndSaved;
    QTest::newRow("closed without a button") << true << "" << Answer::Refused;
}

void TestMessageBoxSslPrompter::messageBoxButtons()
{
    QFETCH(bool, offerSave);
    QFETCH(QString, click);
    QWidget window;
    window.show();
    MessageBoxSslPrompter prompter([&window] { return &window; });
    SslPrompter::Question q;
    q.title = QStringLiteral("Lumora");
    q.text = QStringLiteral("Erreurs SSL :\n\nx\n\nVoulez vous tout de même vous connecter ?");
    q.yesText = QStringLiteral("Oui");
    q.noText = QStringLiteral("Non");
    q.saveText = QStringLiteral("Oui et sauvegarder");
    q.offerSave = offerSave;
    QStringList seen;
    QWidget *parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, this, [&] {
        QMessageBox *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        parent = box->parentWidget();
        icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            seen << b->text();
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == click) {
                b->click();
                return;
            }
        }
        box->reject();
    });
    QTEST(prompter.ask(q), "answer");
    QStringList expected{QStringLiteral("Oui"), QStringLiteral("Non")};
    if (offerSave)
        expected << QStringLiteral("Oui et sauvegarder");
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);
    QCOMPARE(parent, &window);
    QCOMPARE(icon, QMessageBox::Warning);
}

QTEST_MAIN(TestMessageBoxSslPrompter)
#include "tst_messageboxsslprompter.moc"
