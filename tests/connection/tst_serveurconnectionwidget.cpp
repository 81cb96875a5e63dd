/*
 * Drives the server address form from outside: child widgets are found by object name, and signals
 * are counted with spies. Tests that need deployment files write them to a temporary folder, point
 * the Http_singleton instance at it and later set the path back to empty, because that instance is
 * shared by the whole process. The connection tests use either a local KorvaneSim with a generated
 * certificate or a port that has just been closed, so they need no outside server. Qt Test runs
 * the slots in declaration order, and the one that quits the application has to stay last.
 */
#include "connect.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "serveurconnectionwidget.h"
#include "testpki.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestServeurConnectionWidget : public QObject
{
    Q_OBJECT
private slots:
    // An ordinary test that runs once, first in the list. Qt Test's hook before each test is
    // called init(), so nothing set here reaches the other slots.
    void setUp();
    void rowGeometry();
    void buttonColours_data();
    void buttonColours();
    void resizeKeepsFrame();
    void triggers_data();
    void triggers();
    void messageLine();
    void handsCheckedServerToOwner_data();
    void handsCheckedServerToOwner();
    void failureShowsDriverText();
    void keys_data();
    void keys();
    void focusOrder();
    // Last: once the application was told to quit, no event loop runs again.
    void escapeQuits();
};

// Looks through all descendants for an object with this name and of type T; a right name with the
// wrong type counts as missing. qFatal ends the program in that case, so callers use the result
// without a null check.
template <typename T>
static T *child(ServeurConnectionWidget &form, const char *name)
{
    T *w = form.findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

void TestServeurConnectionWidget::setUp()
{
    ServeurConnectionWidget form;
    QCOMPARE(form.objectName(), QStringLiteral("ServeurConnectionWidget"));
    QCOMPARE(child<QLineEdit>(form, "inPort")->text(), QStringLiteral("443"));
    QCOMPARE(child<QPushButton>(form, "pushButton")->text(), QStringLiteral("Connect"));
    // QPushButton clicks itself on Return or Enter when autoDefault is set; the button row of
    // keys() takes this path.
    QVERIFY(child<QPushButton>(form, "pushButton")->autoDefault());
    // isHidden() rather than !isVisible(): the form is not shown here, so every child would be
    // invisible anyway, while isHidden() is true for a child only if it was hidden itself.
    QVERIFY(child<QLineEdit>(form, "paramsLine")->isHidden());
    QCOMPARE(form.getParamsLine(), child<QLineEdit>(form, "paramsLine"));
    QCOMPARE(child<QLabel>(form, "label_2")->text(), QStringLiteral(":"));
}

void TestServeurConnectionWidget::rowGeometry()
{
    ServeurConnectionWidget form;
    // The expected numbers are pixels inside the parent widget. The three controls share y 46 and
    // height 32, so they end at 78 and the message line starts 3 pixels lower, at 81. Across, the
    // address ends at 371, the port runs from 380 to 450 and the button from 480 to 581.
    form.setFrameGeometry(0, 0, 1200, 125);
    QCOMPARE(child<QLineEdit>(form, "inServeur")->geometry(), QRect(140, 46, 231, 32));
    QCOMPARE(child<QLineEdit>(form, "inPort")->geometry(), QRect(380, 46, 70, 32));
    QCOMPARE(child<QPushButton>(form, "pushButton")->geometry(), QRect(480, 46, 101, 32));
    QCOMPARE(child<QLabel>(form, "label_error")->geometry(), QRect(140, 81, 451, 18));
    QCOMPARE(child<QLabel>(form, "pluslabel")->geometry(), QRect(50, 30, 64, 64));
    QCOMPARE(child<QLineEdit>(form, "inServeur")->placeholderText(), QStringLiteral("Adresse du serveur"));
    // With no message yet the line is disabled, but it already carries the error colour.
    QVERIFY(!child<QLabel>(form, "label_error")->isEnabled());
    QVERIFY(child<QLabel>(form, "label_error")->styleSheet().contains(QLatin1String("#E53935")));
    QCOMPARE(child<QLabel>(form, "pluslabel")->styleSheet(), QStringLiteral("border: none; background: black"));

    // The deployment's icon replaces the black square.
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("external"))));
    QFile icon(dir.filePath(QStringLiteral("external/icon.png")));
    QVERIFY(icon.open(QIODevice::WriteOnly));
    // The file stays empty: only the text of the style sheet is compared, so no image has to be
    // decoded.
    icon.close();
    Http_singleton::instance()->set_external_path(dir.path() + QLatin1Char('/'));
    // The form was built before the path was set, so the icon can appear only if it is looked up
    // again after construction. This repeated call with the same rectangle gives the form the
    // occasion.
    form.setFrameGeometry(0, 0, 1200, 125);
    // Reset before the comparison, because a failing QCOMPARE leaves the slot at once and the path
    // would then leak into later tests.
    Http_singleton::instance()->set_external_path(QString());
    QCOMPARE(child<QLabel>(form, "pluslabel")->styleSheet(),
             QStringLiteral("border: none; background: url(") + icon.fileName()
                 + QStringLiteral(") top center no-repeat; width:64px; height:64px;"));
}

// Each row gives the configured value, the colour expected in the style and the text colour chosen
// for contrast. Pure red has HSL lightness (255 + 0) / 2 / 255 = 0.5 and still gets white text;
// #cccccc has 204 / 255 = 0.8 and gets dark text. A value that is no colour falls back to white.
// The base is expected in lower case, as QColor::name() writes it.
void TestServeurConnectionWidget::buttonColours_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("text");
    QTest::newRow("white") << "#FFFFFF" << "#ffffff" << "#1A1A1A";
    QTest::newRow("dark") << "#2050a0" << "#2050a0" << "#FFFFFF";
    QTest::newRow("red, lightness 0.5") << "#ff0000" << "#ff0000" << "#FFFFFF";
    QTest::newRow("light grey, lightness 0.8") << "#cccccc" << "#cccccc" << "#1A1A1A";
    QTest::newRow("not a colour") << "pas une couleur" << "#ffffff" << "#1A1A1A";
}

void TestServeurConnectionWidget::buttonColours()
{
    QFETCH(QString, line);
    QFETCH(QString, base);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("external"))));
    QFile conf(dir.filePath(QStringLiteral("external/app.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[General]\nline-favorite=\"" + line.toUtf8() + "\"\n");
    // Closing flushes the text to disk before the form can read it.
    conf.close();
    Http_singleton::instance()->set_external_path(dir.path() + QLatin1Char('/'));

    ServeurConnectionWidget form;
    form.setFrameGeometry(0, 0, 1200, 125);
    const QColor colour(base);
    // The whole style string is compared, so even a changed space fails the test. darker(112) and
    // darker(125) divide the colour's HSV value by 1.12 and 1.25: white goes from 255 to about 228
    // for hover and to 204 for pressed.
    const QString expected = QStringLiteral("QPushButton { background:") + base + QStringLiteral("; color:") + text
        + QStringLiteral("; border:0px; border-radius:6px; font-size:14px; font-weight:500; padding:7px 18px; }"
                         "QPushButton:hover   { background:")
        + colour.darker(112).name() + QStringLiteral("; }QPushButton:pressed { background:")
        + colour.darker(125).name() + QStringLiteral("; }");
    QCOMPARE(child<QPushButton>(form, "pushButton")->styleSheet(), expected);
    Http_singleton::instance()->set_external_path(QString());
}

void TestServeurConnectionWidget::resizeKeepsFrame()
{
    ServeurConnectionWidget form;
    form.resize(800, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(640, 125);
    // setFrameGeometry() is never called here, so the frame has to follow the form's own resize.
    // The resize of a shown window may be handled later, hence the retrying comparison.
    QTRY_COMPARE(child<QFrame>(form, "connectFrame")->geometry(), QRect(0, 0, 640, 125));
}

// The number columns are the expected emissions of the trigger overloads with three, four, five
// and six arguments. Without a domain the three-argument one fires, joined by the four-argument
// one if there are parameters. With a domain the five- and six-argument ones take over in the same
// way and the short ones stay silent.
void TestServeurConnectionWidget::triggers_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("three");
    QTest::addColumn<int>("four");
    QTest::addColumn<int>("five");
    QTest::addColumn<int>("six");
    QTest::newRow("plain") << "" << "" << 1 << 0 << 0 << 0;
    QTest::newRow("with parameters") << "a=1" << "" << 1 << 1 << 0 << 0;
    QTest::newRow("VPN domain") << "" << "vpn.example" << 0 << 0 << 1 << 0;
    QTest::newRow("VPN domain and parameters") << "a=1" << "vpn.example" << 0 << 0 << 1 << 1;
}

void TestServeurConnectionWidget::triggers()
{
    QFETCH(QString, params);
    QFETCH(QString, domain);
    ServeurConnectionWidget form;
    form.getParamsLine()->setText(params);
    QSignalSpy three(&form, qOverload<QString, QString, bool>(&ServeurConnectionWidget::trigger));
    QSignalSpy four(&form, qOverload<QString, QString, QString, bool>(&ServeurConnectionWidget::trigger));
    QSignalSpy five(&form, qOverload<QString, QString, bool, QString, bool>(&ServeurConnectionWidget::trigger));
    QSignalSpy six(&form,
                   qOverload<QString, QString, QString, bool, QString, bool>(&ServeurConnectionWidget::trigger));
    // Each spy counts only its own overload and cannot tell which came first, so both lambdas
    // append to one shared list.
    QStringList order;
    connect(&form, qOverload<QString, QString, bool>(&ServeurConnectionWidget::trigger), this,
            [&] { order << QStringLiteral("3"); });
    connect(&form, qOverload<QString, QString, QString, bool>(&ServeurConnectionWidget::trigger), this,
            [&] { order << QStringLiteral("4"); });
    // Puts a message on the line first; otherwise the checks at the end would pass even if
    // serverWidget() never cleared it.
    form.showInfo(QStringLiteral("Connexion en cours ..."));
    form.serverWidget(QStringLiteral("https://s:443"), QStringLiteral("https://c:443"), true, domain, true);
    QTEST(int(three.count()), "three");
    QTEST(int(four.count()), "four");
    QTEST(int(five.count()), "five");
    QTEST(int(six.count()), "six");
    if (four.count())
        QCOMPARE(order, QStringList({QStringLiteral("3"), QStringLiteral("4")}));
    // In the six-argument overload the parameters are argument 2 and the domain is argument 4,
    // with a bool after each.
    if (six.count()) {
        QCOMPARE(six.first().at(2).toString(), params);
        QCOMPARE(six.first().at(4).toString(), domain);
    }
    QVERIFY(child<QLabel>(form, "label_error")->text().isEmpty());
    QVERIFY(!child<QLabel>(form, "label_error")->isEnabled());
}

void TestServeurConnectionWidget::messageLine()
{
    ServeurConnectionWidget form;
    QLabel *line = child<QLabel>(form, "label_error");
    form.showError(QStringLiteral("Erreur"));
    QCOMPARE(line->styleSheet(), QStringLiteral("border:0px; color:#E53935; border-image: transparent; background:transparent;"));
    QVERIFY(line->isEnabled());
    form.showInfo(QStringLiteral("Info"));
    QCOMPARE(line->styleSheet(), QStringLiteral("border:0px; color:white; border-image: transparent; background:transparent;"));
    QCOMPARE(line->text(), QStringLiteral("Info"));
    form.clearMessage();
    QVERIFY(line->text().isEmpty());
    QVERIFY(!line->isEnabled());
    // clearMessage() empties and disables the line but keeps the style of the last message, here
    // the white of showInfo().
    QVERIFY(line->styleSheet().contains(QLatin1String("white")));
}

void TestServeurConnectionWidget::escapeQuits()
{
    ServeurConnectionWidget form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QLineEdit *address = child<QLineEdit>(form, "inServeur");
    address->setFocus();
    QEventLoop loop;
    // The key press is queued with a zero timer so that it arrives once loop.exec() is running; a
    // quit requested before that would have no loop to end.
    QTimer::singleShot(0, this, [address] { QTest::keyClick(address, Qt::Key_Escape); });
    QTimer guard;
    guard.setSingleShot(true);
    // Quitting the application ends the loop with 0. The exit code 42 after five seconds marks the
    // case where Escape did nothing, so the test fails instead of hanging.
    connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(42); });
    guard.start(5000);
    QCOMPARE(loop.exec(), 0);
}

// Both rows must lead to the same URL: spaces are dropped even inside the address, and a typed
// scheme and path are cut off.
void TestServeurConnectionWidget::handsCheckedServerToOwner_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("returnKey");
    QTest::newRow("button, spaces around and inside") << " 127.0. 0.1 " << false;
    QTest::newRow("Return, typed prefix and path") << "https://127.0.0.1/accueil/" << true;
}

void TestServeurConnectionWidget::handsCheckedServerToOwner()
{
    QFETCH(QString, address);
    QFETCH(bool, returnKey);
    TestPki pki{TestPki::Profile::EmbeddedAuthority};
    QVERIFY2(pki.generate(), qPrintable(pki.errorString()));
    // This setting is static and outlives the test, so it is made before the form connects and put
    // back to the built-in resource at the end.
    NetworkAccessManager::setCaCertificateFile(pki.certificatePath(TestPki::Kind::Ca));
    KorvaneSim sim;
    sim.setCertificate(pki.certificate(TestPki::Kind::IpServer), pki.key(TestPki::Kind::IpServer));
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QString port = QString::number(sim.httpsPort());

    ServeurConnectionWidget form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy begin(&form, &ServeurConnectionWidget::beginConnect);
    QSignalSpy stop(&form, &ServeurConnectionWidget::stopConnect);
    QSignalSpy owner(&form, qOverload<QString, QString, bool>(&ServeurConnectionWidget::trigger));
    child<QLineEdit>(form, "inServeur")->setText(address);
    // The spaces around the port must not reach the URL compared below.
    child<QLineEdit>(form, "inPort")->setText(QLatin1Char(' ') + port + QLatin1Char(' '));
    if (returnKey)
        QTest::keyClick(child<QLineEdit>(form, "inServeur"), Qt::Key_Return);
    else
        QTest::mouseClick(child<QPushButton>(form, "pushButton"), Qt::LeftButton);
    // No event loop has run since the click or key, so beginConnect and the progress message must
    // come synchronously, before any reply from the server.
    QCOMPARE(begin.count(), 1);
    QCOMPARE(child<QLabel>(form, "label_error")->text(), QStringLiteral("Connexion en cours ..."));
    QVERIFY(owner.wait(8000));
    const QString url = QStringLiteral("https://127.0.0.1:") + port;
    QCOMPARE(owner.first(), (QVariantList{url, url, false}));
    // stopConnect belongs to the failing path. Here the owner gets one trigger and no stop;
    // failureShowsDriverText() expects the reverse.
    QCOMPARE(stop.count(), 0);
    QVERIFY(child<QLabel>(form, "label_error")->text().isEmpty());
    // A single request shows that one click or key press starts one check, not two.
    QCOMPARE(sim.requestCount(QStringLiteral("/bin/wzservercheck.php")), 1);
    NetworkAccessManager::setCaCertificateFile(QStringLiteral(":/files/tessalyca.crt"));
}

void TestServeurConnectionWidget::failureShowsDriverText()
{
    // Listening lets the system pick a free port; closing it again leaves a port where a
    // connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    ServeurConnectionWidget form;
    QSignalSpy stop(&form, &ServeurConnectionWidget::stopConnect);
    QSignalSpy owner(&form, qOverload<QString, QString, bool>(&ServeurConnectionWidget::trigger));
    child<QLineEdit>(form, "inServeur")->setText(QStringLiteral("127.0.0.1"));
    child<QLineEdit>(form, "inPort")->setText(port);
    form.connection();
    QVERIFY(stop.wait(8000));
    QLabel *line = child<QLabel>(form, "label_error");
    QCOMPARE(line->text(), QStringLiteral("Serveur injoignable, connexion impossible."));
    QVERIFY(line->styleSheet().contains(QLatin1String("#E53935")));
    QVERIFY(line->isEnabled());
    QCOMPARE(owner.count(), 0);
    QCOMPARE(stop.count(), 1);
}

namespace {
// The start page around the form: counts the keys that the form passes on.
class Owner : public QWidget
{
public:
    // Qt offers a key press that a widget ignores to its parent, so a count above zero means the
    // form let the key through.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++keys;
        QWidget::keyPressEvent(event);
    }
};
} // namespace

void TestServeurConnectionWidget::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("checks");
    QTest::newRow("Return in the port field") << "inPort" << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    QTest::newRow("keypad Enter in the address") << "inServeur" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    // The button reacts to Return by itself and the form handles Return as well, so this row
    // guards against two checks for one key.
    QTest::newRow("Return on the button, once") << "pushButton" << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    QTest::newRow("another key") << "inServeur" << int(Qt::Key_F5) << int(Qt::NoModifier) << 0;
}

void TestServeurConnectionWidget::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, checks);
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();

    Owner page;
    // Declared after page so that it is destroyed first and leaves its parent's list of children.
    // In the other order page would delete an object that lives on the stack.
    ServeurConnectionWidget form(&page);
    form.setFrameGeometry(0, 0, 1200, 125);
    page.resize(1200, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    child<QLineEdit>(form, "inServeur")->setText(QStringLiteral("127.0.0.1"));
    child<QLineEdit>(form, "inPort")->setText(port);
    QSignalSpy begin(&form, &ServeurConnectionWidget::beginConnect);
    QWidget *target = form.findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Read right after the key, without waiting for the connection attempt to end.
    QCOMPARE(int(begin.count()), checks);
    QCOMPARE(child<QLabel>(form, "label_error")->text(),
             checks ? QStringLiteral("Connexion en cours ...") : QString());
    // Holds for F5 too: the form keeps even the keys it has no use for.
    QCOMPARE(page.keys, 0);
}

void TestServeurConnectionWidget::focusOrder()
{
    ServeurConnectionWidget form;
    form.setFrameGeometry(0, 0, 1200, 125);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QStringList order;
    // Four rounds for three stops, so the last one shows that Tab wraps back to the address.
    // Nothing sets the focus here: the form has to give it to the address field itself, and it may
    // arrive only when the window becomes active, hence the retry.
    for (int i = 0; i < 4; ++i) {
        QTRY_VERIFY(QApplication::focusWidget());
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, (QStringList{"inServeur", "inPort", "pushButton", "inServeur"}));
}

QTEST_MAIN(TestServeurConnectionWidget)
#include "tst_serveurconnectionwidget.moc"
