/*
 * Runs the descriptor and archive steps of WZDownload_encode_data on real files in a temporary
 * folder, with a dummy video standing in for an encoded one. Each export is set up by
 * with_video(), then given a descriptor and an archive name, and the result code, the message sent
 * and the files left behind are checked. The finished zip is examined with the unzip and zipinfo
 * programs and by reading its directory bytes, so both must be installed.
 */
#include "wzdownload_encode_data.h"
#include "wzdownload_log.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>


namespace {
// Waits up to 60 seconds and returns only the standard output. The exit code is handed back when
// the caller passes a place for it.
QByteArray tool(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The marker for a file that cannot be opened lets a row expect absence and tells it apart from an
// empty file.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The general-purpose flags of every central directory entry, by name.
QMap<QByteArray, quint16> central_flags(const QByteArray &zip)
{
    QMap<QByteArray, quint16> flags;
    // Each entry starts with this signature and has 46 fixed bytes before its name, so a match too
    // near the end is left out. The search goes on just behind the signature.
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0 && at + 46 <= zip.size();
         at = zip.indexOf("PK\x01\x02", at + 4)) {
        const auto u16 = [&](int offset) {
            // Zip numbers have their low byte first: bytes 00 and 08 make 0x0800.
            return quint16(quint8(zip[at + offset]) | quint8(zip[at + offset + 1]) << 8);
        };
        // The number at offset 28 is the name's length, and the one at offset 8 holds the flags.
        flags.insert(zip.mid(at + 46, u16(28)), u16(8));
    }
    return flags;
}
}

// The descriptor file and the zip archive of an export.
class TestExportArchive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Counts up with each export, so no row finds files of another in its folder.
    int m_case = 0;

    // An export whose video is already written.
    std::unique_ptr<WZDownload_encode_data> with_video(const QString &name, QString *video)
    {
        const QString folder = m_tmp.filePath(QString::number(++m_case));
        QDir().mkpath(folder);
        *video = folder + "/" + name;
        write(*video, QByteArray(100000, 'v'));
        return std::make_unique<WZDownload_encode_data>("http", "127.0.0.1", "1", "k", "20240305143000", *video,
                                                        "h264", "0", "cam", 1, 0, 0, 5);
    }

private slots:
    void descriptor_data()
    {
        QTest::addColumn<QByteArray>("content64");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("written");
        // A line feed is added after the decoded text.
        QTest::newRow("new file") << QByteArray("eyJjYW0iOiAiRW50csOpZSJ9") << false << 1
                                  << QByteArray("{\"cam\": \"Entrée\"}\n");
        QTest::newRow("characters outside the alphabet skipped")
            << QByteArray("eyJj!!YW0iOi*AiRW50csOpZSJ9") << false << 1 << QByteArray("{\"cam\": \"Entrée\"}\n");
        // Nothing decoded means failure, and no empty file is left behind.
        QTest::newRow("nothing decodes") << QByteArray("!!!***") << false << -30 << QByteArray("<missing>");
        // Never appended to a file of the page's choice.
        QTest::newRow("existing file") << QByteArray("eyJ9") << true << -31 << QByteArray("before");
    }
    void descriptor()
    {
        QFETCH(QByteArray, content64);
        QFETCH(bool, exists);
        QFETCH(int, result);
        QFETCH(QByteArray, written);
        QString video;
        auto exporter = with_video("v.mp4", &video);
        const QString path = QFileInfo(video).path() + "/desc.json";
        if (exists)
            write(path, "before");
        exporter->set_descriptor(QString::fromLatin1(content64), path);
        // Has to be set up before the call, as a spy records only signals sent after it was made.
        QSignalSpy messages(exporter.get(), &WZDownload_encode_data::generic_message);
        QCOMPARE(int(exporter->write_descriptor()), result);
        QCOMPARE(read(path), written);
        // One message is sent in failing rows too.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), "Création du descripteur [" + path + "]");
    }

    void archive()
    {
        QString video;
        auto exporter = with_video("vidéo été.mp4", &video);
        const QString folder = QFileInfo(video).path();
        const QString descriptor = folder + "/descripteur é.json";
        const QString zip = folder + "/archive é.zip";
        exporter->set_descriptor("eyJhIjoxfQ==", descriptor);
        exporter->set_archive_file_name(zip);
        // Comes before create_archive(), which fails with -26 when there is no descriptor.
        QCOMPARE(exporter->write_descriptor(), ArchiveOutcome::Done);
        QSignalSpy messages(exporter.get(), &WZDownload_encode_data::generic_message);
        QCOMPARE(exporter->create_archive(), ArchiveOutcome::Done);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), "Archivage des fichiers en cours ... [" + zip + "]");

        // Starts at a value that no success gives, so a code that was never filled in fails the
        // check.
        int code = -1;
        tool("unzip", {"-tq", zip}, &code);
        QCOMPARE(code, 0);
        const QStringList names = QString::fromUtf8(tool("zipinfo", {"-1", zip})).split('\n', Qt::SkipEmptyParts);
        // The descriptor comes first in the archive. Names are stored without folders.
        QCOMPARE(names, QStringList({"descripteur é.json", "vidéo été.mp4"}));
        // UTF-8 names carry the language-encoding flag (bit 11).
        const QMap<QByteArray, quint16> flags = central_flags(read(zip));
        QCOMPARE(flags.size(), 2);
        for (auto it = flags.cbegin(); it != flags.cend(); ++it)
            QVERIFY2(it.value() & 0x0800, it.key().constData());
        // Once the archive is complete the source files are deleted, so from here on the zip holds
        // the only copy. The unpacking below shows that it is whole.
        QVERIFY(!QFile::exists(video));
        QVERIFY(!QFile::exists(descriptor));
        QDir out(m_tmp.filePath("unzipped"));
        QVERIFY(out.mkpath("."));
        tool("unzip", {"-q", zip, "-d", out.path()}, &code);
        QCOMPARE(code, 0);
        QCOMPARE(read(out.filePath("vidéo été.mp4")), QByteArray(100000, 'v'));
        QCOMPARE(read(out.filePath("descripteur é.json")), QByteArray("{\"a\":1}\n"));
    }

    void archiveFailures_data()
    {
        QTest::addColumn<QString>("missing"); // "descriptor", "video", "folder" or "existing"
        QTest::addColumn<int>("result");
        QTest::newRow("no descriptor") << "descriptor" << -26;
        QTest::newRow("no video") << "video" << -27;
        // Shares its code with the next row: in both, the archive file could not be newly created.
        QTest::newRow("archive folder missing") << "folder" << -28;
        QTest::newRow("archive exists") << "existing" << -28;
    }
    void archiveFailures()
    {
        QFETCH(QString, missing);
        QFETCH(int, result);
        QString video;
        auto exporter = with_video("v.mp4", &video);
        const QString folder = QFileInfo(video).path();
        const QString descriptor = folder + "/d.json";
        QString zip = folder + "/a.zip";
        // Written by hand, since only create_archive() is under test here.
        if (missing != "descriptor")
            write(descriptor, "{}\n");
        if (missing == "video")
            QFile::remove(video);
        if (missing == "folder")
            zip = folder + "/none/a.zip";
        if (missing == "existing")
            write(zip, "older");
        // In the "descriptor" row the export gets neither content nor path, besides there being no
        // file.
        exporter->set_descriptor(missing == "descriptor" ? QString() : "e30=", missing == "descriptor" ? QString() : descriptor);
        exporter->set_archive_file_name(zip);
        QCOMPARE(int(exporter->create_archive()), result);
        // What was there stays.
        QCOMPARE(QFile::exists(video), missing != "video");
        QCOMPARE(QFile::exists(descriptor), missing != "descriptor");
        // An older archive must keep its bytes; in the other rows no partly written zip may
        // remain.
        if (missing == "existing")
            QCOMPARE(read(zip), QByteArray("older"));
        else
            QVERIFY(!QFile::exists(zip));
    }
};

QTEST_GUILESS_MAIN(TestExportArchive)
#include "tst_export_archive.moc"
