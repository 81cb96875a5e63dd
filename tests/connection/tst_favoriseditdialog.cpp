// The favourite edit dialog: its messages, red borders, save button and read-back.
#include "favoriseditdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The common starting point: a favourite in list "Nord", with a second list to move to. The blanks
// around " Entrepôt " are deliberate, since the test for a name already taken types it with other
// blanks and other case.
FavorisEditData record()
{
    FavorisEditData d;
    d.name = QStringLiteral("Siège");
    d.address = QStringLiteral("10.0.0.5");
    d.port = QStringLiteral("8443");
    d.login = QStringLiteral("admin");
    d.scheme = QStringLiteral("https");
    d.group = QStringLiteral("Nord");
    d.groups = {QStringLiteral("Nord"), QStringLiteral("Sud")};
    d.other_names = {QStringLiteral(" Entrepôt "), QStringLiteral("Agence")};
    return d;
}

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    edit->del();
    // Empty text sends no key at all, so textEdited is then emitted by hand to make sure the
    // dialog hears of the cleared field.
    QTest::keyClicks(edit, text);
    if (text.isEmpty())
        emit edit->textEdited(QString());
}

} // namespace

class TestFavorisEditDialog : public QObject
{
    Q_OBJECT
private slots:
    void edits_data();
    void edits();
    void subtitle_data();
    void subtitle();
    void groupNotFoundAndLoginLine();
    void returnKey();
};

// Each row makes one kind of edit on the dialog opened with record(). The save button needs a
// change and also a name and an address that are not empty, so a cleared field counts as changed
// but keeps the button disabled.
void TestFavorisEditDialog::edits_data()
{
    QTest::addColumn<QString>("name");     // typed; "=" leaves the name alone
    QTest::addColumn<QString>("address");  // typed; "=" leaves it alone
    QTest::addColumn<QString>("group");    // chosen list; "=" leaves it
    QTest::addColumn<bool>("autoConnect");
    QTest::addColumn<QString>("hint");     // object name + text of the hint line
    QTest::addColumn<bool>("nameRed");
    QTest::addColumn<bool>("addressRed");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("changed");  // n, e, g, a for what changed
    // The line shown while the name is free. The part before the colon is the label's object name,
    // which switches between hint and error.
    const QString unique = QStringLiteral("hint:Ce nom n'est utilisé que par Lumora.");
    QTest::newRow("opened") << "=" << "=" << "=" << false << unique << false << false << false << "";
    QTest::newRow("name cleared") << "" << "=" << "=" << false << "error:Saisissez un nom." << true << false << false
                                  << "n";
    QTest::newRow("blank name") << "   " << "=" << "=" << false << "error:Saisissez un nom." << true << false << false
                                << "n";
    // A name already in use is only a warning: the message appears, but the field is not red and
    // saving stays possible. Blanks and case are ignored, so "  entrepÔT " matches " Entrepôt ".
    QTest::newRow("other favourite's name, other case")
        << "  entrepÔT " << "=" << "=" << false << "error:Un autre favori porte déjà ce nom." << false << false << true
        << "n";
    QTest::newRow("address cleared") << "=" << "" << "=" << false << unique << false << true << false << "e";
    QTest::newRow("new address") << "=" << "10.0.0.6" << "=" << false << unique << false << false << true << "e";
    QTest::newRow("only the list") << "=" << "=" << "Sud" << false << unique << false << false << true << "g";
    QTest::newRow("out of any list") << "=" << "=" << "" << false << unique << false << false << true << "g";
    // Changes are measured against the opening values, not counted as events: leaving "Nord" and
    // coming back is no change.
    QTest::newRow("list chosen back") << "=" << "=" << "Nord" << false << unique << false << false << false << "";
    QTest::newRow("only the auto-connect box") << "=" << "=" << "=" << true << unique << false << false << true << "a";
}

void TestFavorisEditDialog::edits()
{
    FavorisEditDialog dialog(record());
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, group);
    QFETCH(bool, autoConnect);
    if (name != QLatin1String("="))
        typeInto(dialog.nameEdit(), name);
    if (address != QLatin1String("="))
        typeInto(dialog.addressEdit(), address);
    // Entry 0 stands for no list, and the lists follow in order: Nord is 1 and Sud is 2. A group
    // of "=" matches no branch and leaves the box alone.
    if (group == QLatin1String("Sud"))
        dialog.groupBox()->setCurrentIndex(dialog.groupBox()->findData(QStringLiteral("Sud")));
    else if (group.isEmpty())
        dialog.groupBox()->setCurrentIndex(0);
    else if (group == QLatin1String("Nord")) {
        // Nord is already selected when the dialog opens, and setting the current index again does
        // nothing. Going through 2 makes the box really change twice.
        dialog.groupBox()->setCurrentIndex(2);
        dialog.groupBox()->setCurrentIndex(1);
    }
    dialog.autoConnectBox()->setChecked(autoConnect);
    QTEST(dialog.hintLabel()->objectName() + QLatin1Char(':') + dialog.hintLabel()->text(), "hint");
    QTEST(dialog.nameEdit()->property("invalid").toBool(), "nameRed");
    QTEST(dialog.addressEdit()->property("invalid").toBool(), "addressRed");
    QTEST(dialog.saveButton()->isEnabled(), "save");
    // Letters are added in the fixed order n, e, g, a, so one string shows both the expected
    // change and the absence of the other three.
    QString changed;
    changed += dialog.nameChanged() ? QStringLiteral("n") : QString();
    changed += dialog.endpointChanged() ? QStringLiteral("e") : QString();
    changed += dialog.groupChanged() ? QStringLiteral("g") : QString();
    changed += dialog.autoConnectChanged() ? QStringLiteral("a") : QString();
    QTEST(changed, "changed");
}

void TestFavorisEditDialog::subtitle_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full") << "https" << "10.0.0.5" << "8443" << "admin" << "https://10.0.0.5:8443 — admin";
    QTest::newRow("no port") << "https" << "srv" << "" << "" << "https://srv";
    // Without a scheme the port is left out as well: 81 does not appear.
    QTest::newRow("no scheme") << "" << "srv" << "81" << "op" << "srv — op";
    // The brackets separate the colons of the address from the one before the port.
    QTest::newRow("IPv6") << "https" << "fe80::5" << "8443" << "admin" << "https://[fe80::5]:8443 — admin";
}

void TestFavorisEditDialog::subtitle()
{
    FavorisEditData d;
    QFETCH(QString, scheme);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, login);
    d.scheme = scheme;
    d.address = address;
    d.port = port;
    d.login = login;
    QTEST(FavorisEditDialog::subtitle_text(d), "expected");
    FavorisEditDialog dialog(d);
    // Plain text keeps markup characters in a stored address or login from being rendered as rich
    // text.
    QCOMPARE(dialog.subtitleLabel()->textFormat(), Qt::PlainText);
    // A long subtitle loses its middle.
    d.address = QString(200, QLatin1Char('a')) + QStringLiteral(".example");
    // Too wide for the label, the text must contain an ellipsis and still end as the full one
    // does. In the first row the last ten characters are "43 — admin", so the port's end and the
    // login stay visible.
    FavorisEditDialog wide(d);
    QVERIFY(wide.subtitleLabel()->text().contains(QChar(0x2026)));
    QVERIFY(wide.subtitleLabel()->text().endsWith(FavorisEditDialog::subtitle_text(d).right(10)));
}

void TestFavorisEditDialog::groupNotFoundAndLoginLine()
{
    FavorisEditData d = record();
    // This list is not among the known ones, so the box falls back to "Aucune". That fallback is
    // not an edit by the user: it must neither count as a change nor enable saving.
    d.group = QStringLiteral("Disparue");
    d.login_from_key = true;
    d.login.clear();
    FavorisEditDialog dialog(d);
    QCOMPARE(dialog.groupBox()->currentText(), QStringLiteral("Aucune"));
    QVERIFY(!dialog.groupChanged());
    QVERIFY(!dialog.saveButton()->isEnabled());
    bool dash = false;
    // The test looks through the labels for an information value showing a dash, which stands in
    // for the empty login.
    for (QLabel *l : dialog.findChildren<QLabel *>())
        dash = dash || (l->objectName() == QLatin1String("infoValue") && l->text() == QStringLiteral("—"));
    QVERIFY(dash);
    // A stored name with blanks around it differs from the trimmed one at once.
    FavorisEditData spaced = record();
    spaced.name = QStringLiteral(" Siège ");
    FavorisEditDialog second(spaced);
    QCOMPARE(second.nameEdit()->text(), QStringLiteral("Siège"));
    // Saving is possible without typing, because the trimmed name in the field already differs
    // from the stored one.
    QVERIFY(second.saveButton()->isEnabled());
}

void TestFavorisEditDialog::returnKey()
{
    FavorisEditDialog dialog(record());
    dialog.show();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // Nothing has changed yet, so Return must not accept the dialog.
    QTest::keyClick(dialog.nameEdit(), Qt::Key_Return);
    QCOMPARE(accepted.count(), 0);
    // The keys have to replace the old name, which works only if it is selected by then; otherwise
    // the field would hold both names and the last check would fail.
    QTest::keyClicks(dialog.nameEdit(), QStringLiteral("Nouveau"));
    QVERIFY(dialog.saveButton()->isEnabled());
    QTest::keyClick(dialog.nameEdit(), Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(dialog.name(), QStringLiteral("Nouveau"));
}

QTEST_MAIN(TestFavorisEditDialog)
#include "tst_favoriseditdialog.moc"
