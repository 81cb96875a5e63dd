/*
 * Runs rows of text through the UpdateRules functions and compares what comes back. rules_data()
 * names a rule in each row, apply() turns that name into the call and the result into text, and
 * rules() makes the single comparison. Checks that don't fit this form, the ordering of tracks and
 * the choice of a release time, have slots of their own. The rows are independent, so their order
 * doesn't matter. The main function creates no application object, so code reached from here can't
 * rely on one.
 */
#include "updaterules.h"

#include <QTest>
#include <QTimeZone>

using namespace UpdateRules;

// The version, stage, track and platform rules, one table row per case:
// the rule's name, its argument(s) and its result written as text.
class TestUpdateRules : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by the _data suffix: it calls rules_data() to fill the
    // rows, then rules() once for each of them. Both names must change together.
    void rules_data();
    void rules();
    void trackOrder();
    void releaseTime_data();
    void releaseTime();
};

namespace {

// Both arg and n are passed for every rule and the branch picks the one it needs, so rows fill the
// other with 0 or an empty text. A new rule needs a branch here before rows can name it.
QString apply(const QString &rule, const QString &arg, qint64 n)
{
    // A version without segments prints as an empty text, which is how a row expresses "no version
    // found".
    if (rule == QLatin1String("versionFromText"))
        return versionFromText(arg).toString();
    if (rule == QLatin1String("buildStampFromText"))
        return QString::number(buildStampFromText(arg));
    if (rule == QLatin1String("isTrackText"))
        return isTrackText(arg) ? QStringLiteral("yes") : QStringLiteral("no");
    // Parsed by Qt and not by versionFromText(), so a failure in that rule can't show up in the
    // track rows.
    if (rule == QLatin1String("trackOfVersion"))
        return trackOfVersion(QVersionNumber::fromString(arg));
    if (rule == QLatin1String("trackValue"))
        return trackValue(arg).toString();
    if (rule == QLatin1String("platformTagFromSlug"))
        return platformTagFromSlug(arg);
    if (rule == QLatin1String("ubuntuReleaseFromSlug"))
        return QString::number(ubuntuReleaseFromSlug(arg));
    if (rule == QLatin1String("ltsReleaseFromText"))
        return QString::number(ltsReleaseFromText(arg));
    if (rule == QLatin1String("formatDateNumber"))
        return formatDateNumber(n);
    if (rule == QLatin1String("stageSuffix"))
        return stageSuffix(arg, n);
    if (rule == QLatin1String("formatByteSize"))
        return formatByteSize(n);
    if (rule == QLatin1String("formatDuration"))
        return formatDuration(n);
    // A rule name misspelt in a row ends here and fails the comparison, since no row expects a
    // question mark.
    return QStringLiteral("?");
}

} // namespace

void TestUpdateRules::rules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");

    // The typed parameters matter: Qt Test checks each streamed value against its column's type at
    // run time, and a plain int 0 would not match the qint64 column.
    auto row = [](const char *name, const char *rule, const QString &arg, qint64 n, const QString &expected) {
        QTest::newRow(name) << QString::fromLatin1(rule) << arg << n << expected;
    };
    row("version of the release text", "versionFromText", "3.5.0_22LTS", 0, "3.5.0");
    row("version of two numbers", "versionFromText", "3.5", 0, "3.5");
    row("version stops at three", "versionFromText", "3.5.0.1", 0, "3.5.0");
    row("version of a letter", "versionFromText", "v3.5.0", 0, "");
    // A stamp is the number yyyyMMddhhmm. With a date alone the time counts as midnight, so
    // 20240105 becomes 202401050000.
    row("stamp of testing, date only", "buildStampFromText", "3.6.0-testing.20240105", 0, "202401050000");
    row("stamp of DEV in capitals with time", "buildStampFromText", "3.6.0-DEV.20240105.1230.ab1", 0, "202401051230");
    row("stamp of .DEV and twelve digits", "buildStampFromText", "3.6.1.DEV202401051230", 0, "202401051230");
    row("stamp of a release", "buildStampFromText", "3.5.0_22LTS", 0, "-1");
    // Same digits as the row before, but lower-case "dev" directly followed by them is no stamp.
    // Case matters in this form.
    row("stamp of lower-case dev digits", "buildStampFromText", "3.6.1.dev202401051230", 0, "-1");
    row("track text", "isTrackText", "3.6", 0, "yes");
    row("track text of three numbers", "isTrackText", "3.6.0", 0, "no");
    row("track text of one number", "isTrackText", "3", 0, "no");
    row("track text with a blank", "isTrackText", "3.6 ", 0, "no");
    row("track of 3", "trackOfVersion", "3", 0, "3.0");
    row("track of 3.5.2", "trackOfVersion", "3.5.2", 0, "3.5");
    row("track value", "trackValue", "3.5", 0, "3.5.0");
    // The next four rows match the slug's first word without regard to case, while the result has
    // a fixed spelling for each platform. The hyphen counts: "linux_64" yields nothing.
    row("slug Linux", "platformTagFromSlug", "Linux-ubuntu22", 0, "linux/64");
    row("slug windows", "platformTagFromSlug", "windows-x64", 0, "Windows/64");
    row("slug macos", "platformTagFromSlug", "MACOS-arm", 0, "Macos/64");
    row("slug unknown", "platformTagFromSlug", "linux_64", 0, "");
    row("ubuntu of a slug", "ubuntuReleaseFromSlug", "linux-Ubuntu22-amd64", 0, "22");
    // The 12 must not be taken for an Ubuntu release; -1 stands for none.
    row("ubuntu of debian", "ubuntuReleaseFromSlug", "linux-debian12", 0, "-1");
    row("LTS of this build's text", "ltsReleaseFromText", "3.5.0_22LTS", 0, "22");
    row("LTS in lower case", "ltsReleaseFromText", "3.5.0_20lts", 0, "20");
    row("LTS absent", "ltsReleaseFromText", "3.5.0", 0, "-1");
    row("date of a stamp", "formatDateNumber", "", 202401051230, "2024-01-05 12:30");
    // Month 13 makes no date, so the digits come back unchanged.
    row("date of no date", "formatDateNumber", "", 202413051230, "202413051230");
    row("suffix of a dev build", "stageSuffix", "3.6.0-dev.20240105.1230", 202401051230, " (DEV, 2024-01-05 12:30)");
    row("suffix of a testing build", "stageSuffix", "3.6.0-testing.20240105", 202401050000,
        " (TESTING, 2024-01-05 00:00)");
    // The stage comes from the text and the date from n. The ".DEV" form counts as TESTING, unlike
    // "-dev." above.
    row("suffix of a .DEV build", "stageSuffix", "3.6.1.DEV202401051230", 202401051230, " (TESTING, 2024-01-05 12:30)");
    row("suffix of a release", "stageSuffix", "3.5.0_22LTS", -1, "");
    row("bytes", "formatByteSize", "", 512, "512 octets");
    // Units step by 1024 and decimals shrink as the value grows: 1536 / 1024 gives 1.50, 52428800
    // / 1048576 gives 50.0 and 209715200 / 1048576 gives 200.
    row("kilobytes", "formatByteSize", "", 1536, "1.50 Ko");
    row("megabytes, one decimal", "formatByteSize", "", 52428800, "50.0 Mo");
    row("megabytes, none", "formatByteSize", "", 209715200, "200 Mo");
    // The qint64 on the first factor keeps the whole product in 64 bits; in int it would overflow
    // at the second 1024. The largest unit is kept, however big the number gets.
    row("terabytes past the last unit", "formatByteSize", "", qint64(2048) * 1024 * 1024 * 1024 * 1024, "2048 To");
    row("duration seconds", "formatDuration", "", 5, "0:05");
    row("duration minutes", "formatDuration", "", 754, "12:34");
    // 3725 is 3600 + 2 * 60 + 5. Minutes are padded to two digits once hours are shown.
    row("duration hours", "formatDuration", "", 3725, "1:02:05");
    row("duration negative", "formatDuration", "", -4, "0:00");
}

void TestUpdateRules::rules()
{
    QFETCH(QString, rule);
    QFETCH(QString, arg);
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    QCOMPARE(apply(rule, arg, n), expected);
}

// Tracks compare by number: as text, "3.10" would sort before "3.9". Equal tracks are not less
// than each other, as a sort requires. The platformTag() check ties this slot to a build whose tag
// is linux/64.
void TestUpdateRules::trackOrder()
{
    QVERIFY(trackLessThan(QStringLiteral("3.9"), QStringLiteral("3.10")));
    QVERIFY(!trackLessThan(QStringLiteral("3.10"), QStringLiteral("3.9")));
    QVERIFY(!trackLessThan(QStringLiteral("3.5"), QStringLiteral("3.5")));
    QCOMPARE(platformTag(), QStringLiteral("linux/64"));
    // A shorter version that prefixes a longer one is the smaller.
    QVERIFY(versionFromText(QStringLiteral("3.5")) < versionFromText(QStringLiteral("3.5.0")));
}

void TestUpdateRules::releaseTime_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<qint64>("stamp");
    QTest::addColumn<qint64>("expected");
    const QDateTime t(QDate(2026, 9, 14), QTime(9, 2, 9), QTimeZone::utc());
    const qint64 stampSeconds = QDateTime(QDate(2024, 1, 5), QTime(12, 30), QTimeZone::utc()).toSecsSinceEpoch();
    QTest::newRow("valid date-time wins") << t << qint64(202401051230) << t.toSecsSinceEpoch();
    // The same instant written at UTC+1, 10:02:09 instead of 09:02:09, must give the same seconds
    // since the epoch. The stamp is -1, so the date-time alone decides.
    QTest::newRow("date-time in another zone")
        << t.toTimeZone(QTimeZone(3600)) << qint64(-1) << t.toSecsSinceEpoch();
    // An invalid QDateTime hands over to the stamp: 202401051230 means 12:30 UTC, whatever the
    // zone of the machine running the test.
    QTest::newRow("stamp read as UTC") << QDateTime() << qint64(202401051230) << stampSeconds;
    QTest::newRow("stamp of month 13") << QDateTime() << qint64(202413051230) << qint64(-1);
    QTest::newRow("neither") << QDateTime() << qint64(-1) << qint64(-1);
}

void TestUpdateRules::releaseTime()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(qint64, stamp);
    QFETCH(qint64, expected);
    QCOMPARE(releaseTimeKey(dateTime, stamp), expected);
}

QTEST_APPLESS_MAIN(TestUpdateRules)
#include "tst_updaterules.moc"
