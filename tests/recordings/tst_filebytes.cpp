/*
 * Puts nothing, a file or a folder at the target path, calls replace_file, then checks the result
 * code, the error text, the bytes and the permissions. At the end the folder must hold the target
 * and nothing else, whether the call succeeded or failed.
 */
#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// A file replaced in one rename: its bytes, its permissions, what stays when
// it cannot be, and nothing left beside it.
class TestFileBytes : public QObject
{
    Q_OBJECT
private slots:
    void replace_data();
    void replace();
};

namespace {

// The mask keeps the permission, set-id and sticky bits and drops the file type; -1 means stat
// failed.
int mode_of(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

void TestFileBytes::replace_data()
{
    QTest::addColumn<QString>("before");  // "none", "file" or "folder"
    QTest::addColumn<int>("mode");        // of the file there before
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::newRow("new file") << "none" << 0 << QByteArray("{\"a\":1}") << int(ReplaceResult::Replaced);
    QTest::newRow("new empty file") << "none" << 0 << QByteArray() << int(ReplaceResult::Replaced);
    // 0640 differs from what a common umask gives (0644 under 022), so a lost mode would show. The
    // 0 in the other rows is not used.
    QTest::newRow("file replaced, its mode kept") << "file" << 0640 << QByteArray(70000, 'x')
                                                  << int(ReplaceResult::Replaced);
    QTest::newRow("folder in the way") << "folder" << 0 << QByteArray("x") << int(ReplaceResult::OpenFailed);
}

void TestFileBytes::replace()
{
    QFETCH(QString, before);
    QFETCH(int, mode);
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.json"));
    if (before == QLatin1String("file")) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old bytes");
        old.close();
        // Set explicitly, because chmod, unlike file creation, is not narrowed by the umask.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    } else if (before == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    }
    // What a new file gets: the process's usual permissions.
    const QString probe = dir.filePath(QStringLiteral("probe"));
    // Reads the effect of the umask off a real file instead of assuming it. The probe must be
    // removed before the call, or the final listing would find it.
    QFile created(probe);
    QVERIFY(created.open(QIODevice::WriteOnly));
    created.close();
    const int usual = mode_of(probe);
    QVERIFY(QFile::remove(probe));

    QString error;
    QCOMPARE(int(replace_file(path, bytes, &error)), result);
    if (result == int(ReplaceResult::Replaced)) {
        QVERIFY(error.isEmpty());
        QVERIFY(file_holds(path, bytes));
        QCOMPARE(mode_of(path), before == QLatin1String("file") ? mode : usual);
    } else {
        QVERIFY(!error.isEmpty());
        // After a failure, what stood at the path must still be there.
        QVERIFY(QFileInfo(path).isDir());
    }
    // Hidden entries are listed too, so a leftover temporary file with a dotted name would be
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("index.json")});
}

QTEST_APPLESS_MAIN(TestFileBytes)
#include "tst_filebytes.moc"
