/*
 * Checks the theme's role table, the replacement of @role tokens in a style sheet, and the
 * finished dialog sheet. A Qt message handler gathers the logged text in one shared list, emptied
 * before each data row, so a row sees only what its own call wrote. The token test compares the
 * returned text as well as the logged errors, while the dialog sheet must come out without a
 * single message.
 */
#include "http_singleton.h"
#include "wztheme.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace {
QStringList g_messages;

// Only the text is kept. The message type is dropped, so a test that cares about the level has to
// find it in the text, as apply() does with "[ERROR]".
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}
} // namespace

class TestWzTheme : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void paletteTable_data();
    void paletteTable();
    void apply_data();
    void apply();
    void dialogSheet();
};

void TestWzTheme::initTestCase()
{
    Http_singleton::instance()->set_log_level(1);
    qInstallMessageHandler(collect);
}

void TestWzTheme::init()
{
    // QTest calls init() before every data row. Without this, the two errors of the "unknown role"
    // row would be counted again in the rows after it.
    g_messages.clear();
}

void TestWzTheme::cleanupTestCase()
{
    // A null handler brings back Qt's default one, so later messages are printed again and no
    // longer stored.
    qInstallMessageHandler(nullptr);
}

void TestWzTheme::paletteTable_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("colour");
    QTest::newRow("textPrimary") << "textPrimary" << "#f2f2f2";
    QTest::newRow("accent") << "accent" << "#2196F3";
    QTest::newRow("accentHover") << "accentHover" << "#1976D2";
    QTest::newRow("accentRgb") << "accentRgb" << "33,150,243";
    QTest::newRow("dangerRgb") << "dangerRgb" << "224,86,86";
    QTest::newRow("scrollHandleHover") << "scrollHandleHover" << "#4d4d4d";
    // A name that is not in the table gives an empty text, not a substitute colour. The next row
    // takes the same way out, because only the exact case matches.
    QTest::newRow("unknown") << "nope" << "";
    QTest::newRow("case matters") << "TextPrimary" << "";
}

void TestWzTheme::paletteTable()
{
    QFETCH(QString, role);
    QFETCH(QString, colour);
    QCOMPARE(WzTheme::color(role), colour);
    QCOMPARE(WzTheme::palette().size(), 26);
    // Every colour is either a #rrggbb text or three numbers for rgba().
    static const QRegularExpression valid(QStringLiteral("\\A(#[0-9A-Fa-f]{6}|\\d{1,3},\\d{1,3},\\d{1,3})\\z"));
    // The rows above name a few roles; this loop covers the whole table and reports the key of the
    // first bad value.
    for (auto it = WzTheme::palette().cbegin(); it != WzTheme::palette().cend(); ++it)
        QVERIFY2(valid.match(it.value()).hasMatch(), qPrintable(it.key()));
}

void TestWzTheme::apply_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected");
    // Names in the order they are expected in the log, repeats included.
    QTest::addColumn<QStringList>("unknownRoles");

    QTest::newRow("plain token") << "color:@textPrimary;" << "color:#f2f2f2;" << QStringList();
    QTest::newRow("rgb inside rgba keeps its alpha")
        << "background:rgba(@accentRgb,0.12);" << "background:rgba(33,150,243,0.12);" << QStringList();
    // "@accentHover" also begins with the known role "accent". Stopping at the shorter name would
    // give "#2196F3Hover".
    QTest::newRow("longest run wins") << "a:@accentHover;b:@accent;" << "a:#1976D2;b:#2196F3;" << QStringList();
    QTest::newRow("token at both ends") << "@accent x @danger" << "#2196F3 x #e05656" << QStringList();
    QTest::newRow("adjacent tokens") << "@accent@danger" << "#2196F3#e05656" << QStringList();
    // The whole run "accentX" is looked up, so it does not fall back to "accent". The token stays
    // in the sheet with its @, and the replacement still goes on to @danger.
    QTest::newRow("unknown role, once per occurrence")
        << "a:@accentX; b:@accentX; c:@danger;" << "a:@accentX; b:@accentX; c:#e05656;"
        << QStringList{"accentX", "accentX"};
    QTest::newRow("case-sensitive") << "color:@textprimary;" << "color:@textprimary;"
                                    << QStringList{"textprimary"};
    // An @ followed by a digit, a space or the end of the text starts no token: it is copied as it
    // stands and logs nothing.
    QTest::newRow("digit after @ is no token") << "x:@1px; y:@ accent; z:@" << "x:@1px; y:@ accent; z:@"
                                               << QStringList();
    // After the first letter digits do belong to the name, so this is one unknown role and not
    // "accent" followed by a 2.
    QTest::newRow("digits inside the role") << "@accent2" << "@accent2" << QStringList{"accent2"};
    QTest::newRow("no token") << "QLabel { color:red; }" << "QLabel { color:red; }" << QStringList();
    QTest::newRow("empty") << "" << "" << QStringList();
    QTest::newRow("non-ASCII text kept") << "/* é « » */ color:@textSecondary;"
                                         << "/* é « » */ color:#9aa0a6;" << QStringList();
}

void TestWzTheme::apply()
{
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    QFETCH(QStringList, unknownRoles);

    QCOMPARE(WzTheme::apply(sheet), expected);

    QStringList errors;
    for (const QString &m : std::as_const(g_messages))
        if (m.contains(QStringLiteral("WzTheme")))
            errors << m;
    // Comparing the sizes first keeps unknownRoles.at(i) in range below, as a failed QCOMPARE
    // leaves the function.
    QCOMPARE(errors.size(), unknownRoles.size());
    for (int i = 0; i < errors.size(); ++i)
        QVERIFY2(errors.at(i).contains(QStringLiteral("[ERROR] WzTheme :: rôle inconnu '%1'").arg(unknownRoles.at(i))),
                 qPrintable(errors.at(i)));
}

void TestWzTheme::dialogSheet()
{
    const QString sheet = WzTheme::dialogStyleSheet();
    // An unresolved token would keep its @, so none may be left here.
    QVERIFY(!sheet.contains(QLatin1Char('@')));
    QVERIFY(g_messages.isEmpty());
    QVERIFY(sheet.startsWith(QStringLiteral("QMessageBox, QInputDialog, QFileDialog { background:#262626; }"
                                            "QMessageBox QLabel, QInputDialog QLabel, QFileDialog QLabel   "
                                            "{ color:#f2f2f2; background:transparent; }")));
    QVERIFY(sheet.contains(QStringLiteral("QLineEdit { background:#1e1e1e; color:#f2f2f2; border:1px solid #3a3a3a;"
                                          "            border-radius:6px; padding:5px 10px; }QLineEdit:focus")));
    QVERIFY(sheet.endsWith(QStringLiteral("QPushButton#danger:hover { background:#e05656; color:#ffffff;   "
                                          "border:1px solid #e05656; }")));
    // The check box of a box (workspace questions) is written in the text colour.
    QVERIFY(sheet.contains(QStringLiteral("QMessageBox QCheckBox, QInputDialog QCheckBox { color:#f2f2f2;")));
    // One brace per rule: adding or removing a rule in the dialog sheet changes this number.
    QCOMPARE(sheet.count(QLatin1Char('{')), 11);
}

// No application object is made, since only text is handled. The .moc include is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestWzTheme)
#include "tst_wztheme.moc"
