/*
 * Builds small archives in a temporary folder, runs ArchiveExtractor on them and judges the
 * outcome from its signals, error string and log, and from what lies on disk afterwards. Ordinary
 * entries go through libarchive, hand-made headers allow a declared size that the body does not
 * match, and the tar program makes the sparse ones. The archive sits inside the destination, so a
 * listing shows it along with the unpacked files, while a folder beside it holds a sentinel that
 * must stay as it was. Qt calls init before each test and data row, so both folders start afresh.
 * The programs tar, bsdtar and sha256sum must be on the path.
 */
#include "archiveextractor.h"

#include "../support/logcapture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>


namespace {
struct Entry
{
    QByteArray path;
    int type;          // AE_IFREG, AE_IFLNK, AE_IFDIR, AE_IFIFO
    QByteArray data;   // file content, or the link target
    // Goes with type AE_IFREG: data then names the target, and no content is written for the
    // entry.
    bool hardlink = false;
};

// A tar archive (gzip when asked) holding the entries, in order.
bool write_tar(const QString &file, const QList<Entry> &entries, bool gzip = false)
{
    struct archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    if (gzip)
        archive_write_add_filter_gzip(a);
    if (archive_write_open_filename(a, file.toUtf8().constData()) != ARCHIVE_OK)
        return false;
    for (const Entry &e : entries) {
        struct archive_entry *entry = archive_entry_new();
        // The name is stored as given, so "../x" or "/x/y" reaches the extractor unaltered.
        archive_entry_set_pathname(entry, e.path.constData());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        // Tested before the type, since a hard link here also carries AE_IFREG and would otherwise
        // have its target name stored as file content.
        if (e.hardlink) {
            archive_entry_set_hardlink(entry, e.data.constData());
            archive_entry_set_size(entry, 0);
        } else if (e.type == AE_IFLNK) {
            archive_entry_set_symlink(entry, e.data.constData());
        } else if (e.type == AE_IFREG) {
            // A tar header comes ahead of the content, so the size has to be known before
            // archive_write_header.
            archive_entry_set_size(entry, e.data.size());
        }
        archive_write_header(a, entry);
        if (e.type == AE_IFREG && !e.hardlink)
            archive_write_data(a, e.data.constData(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return true;
}

// One ustar header declaring size bytes, followed by data (possibly fewer).
QByteArray ustar(const QByteArray &name, qint64 size, const QByteArray &data)
{
    // Zero bytes double as the terminators of the text fields. The name field is 100 bytes long; a
    // longer name would run into the mode written at 100.
    QByteArray header(512, '\0');
    header.replace(0, name.size(), name);
    // Pads to width - 1 digits and leaves the last byte zero: 0644 in a field of 8 becomes
    // "0000644" and a NUL. A longer number is not cut: 10 GiB is 120000000000 in octal, 12 digits,
    // which fill the size field exactly and leave no terminator.
    const auto octal = [&header](int at, int width, qint64 value) {
        const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
        header.replace(at, digits.size(), digits);
    };
    octal(100, 8, 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, size);
    octal(136, 12, 1709649000);
    header[156] = '0';
    // The literal is split because "\000" would be read as a single octal escape. The explicit
    // length of 8 keeps the NUL in the middle.
    header.replace(257, 8, QByteArray("ustar\0" "00", 8));
    // The checksum is defined over the header with its own field taken as eight spaces, so they
    // must be in place before the sum and all other fields must be final.
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    for (char c : header)
        sum += unsigned(uchar(c));
    // Six octal digits and a NUL replace seven of the eight spaces; the last one stays, as the
    // format expects.
    header.replace(148, 7, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
    // Nothing is padded here. Tar content fills whole blocks of 512 bytes, so a caller that
    // appends another header must pad the data itself.
    return header + data;
}

// A file of size bytes that is one hole, but for the given bytes at offset.
bool sparse_file(const QString &path, qint64 size, qint64 offset = -1, const QByteArray &data = QByteArray())
{
    // Resizing without writing gives the file its length while taking next to no disk space, where
    // the file system supports holes. A negative offset means no data at all; otherwise the data
    // should end within size, or the file grows.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return false;
    return offset < 0 || (file.seek(offset) && file.write(data) == data.size());
}

// GNU tar's sparse archive of the files of a folder.
bool gnu_sparse_tar(const QString &archive, const QString &folder, const QStringList &names)
{
    QProcess tar;
    // With --sparse the archive stores a map of the data and the full length, not the zeros, so a
    // huge file gives a tiny archive. -C keeps the folder out of the entry names.
    tar.start("tar", QStringList{"--sparse", "-cf", archive, "-C", folder} + names);
    // Also false when tar cannot be started, so a missing program fails the test that called
    // instead of leaving it without a fixture.
    return tar.waitForFinished(60000) && tar.exitCode() == 0;
}

// Paths are relative to dir, which must have no trailing slash, and sorted so that they compare
// with a fixed list. Plain folders are left out: an empty one left behind goes unseen.
QStringList files_under(const QString &dir)
{
    QStringList out;
    // Hidden and System bring in dot files, pipes and broken links, so a stray leftover of those
    // kinds shows up too. Links to folders are listed but not entered.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // isDir() follows links, so a link to a folder counts as a folder; the second test keeps
        // it in the list.
        if (!it.fileInfo().isDir() || it.fileInfo().isSymLink())
            out << it.filePath().mid(dir.size() + 1);
    }
    out.sort();
    return out;
}
}

// Lets a list of entries travel through a test data column, which stores its values as QVariant.
// The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Entry>)

// Unpacking downloaded archives, hostile ones included.
class TestArchiveExtractor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // This path and the two below are set by init. They lie under the temporary folder, which is
    // removed with the test object.
    QString m_dest;
    // A sibling of the destination, so "../outside" in an entry name or a link points right at it.
    QString m_outside;
    QString m_archive;

private slots:
    void init()
    {
        QVERIFY(m_tmp.isValid());
        m_dest = m_tmp.path() + "/dest";
        m_outside = m_tmp.path() + "/outside";
        m_archive = m_dest + "/pack.wztar";
        QDir(m_dest).removeRecursively();
        QDir(m_outside).removeRecursively();
        QVERIFY(QDir().mkpath(m_dest) && QDir().mkpath(m_outside));
        // Its known content lets a test tell an overwritten file from an untouched one, which a
        // listing of names alone would miss.
        QFile sentinel(m_outside + "/sentinel");
        QVERIFY(sentinel.open(QIODevice::WriteOnly));
        sentinel.write("keep");
        // This is where an entry named "../x" would land if it were followed, one level above the
        // destination.
        QFile::remove(m_tmp.path() + "/x");
    }

    void hostileEntries_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QStringList>("written"); // under the destination, archive aside
        QTest::addColumn<QString>("warning");
        const QByteArray evil("evil");
        // Both entries are passed over, the second aimed at an existing file, yet the extraction
        // as a whole still reports success.
        QTest::newRow("dot-dot") << QList<Entry>{{"../x", AE_IFREG, evil}, {"../outside/sentinel", AE_IFREG, evil}}
                                 << QStringList() << "hors du dossier de destination";
        // The leading slash is dropped, so "/x/y" becomes x/y under the destination, with no
        // warning expected.
        QTest::newRow("absolute") << QList<Entry>{{"/x/y", AE_IFREG, "in"}} << QStringList({"x/y"}) << "";
        // The name is judged after it is resolved: "a/../b" contains dot-dot but stays inside, and
        // comes out as b.
        QTest::newRow("inner dot-dot") << QList<Entry>{{"a/../b", AE_IFREG, "in"}} << QStringList({"b"}) << "";
        // The link is skipped, so "link/evil" finds no link in its way and is written in an
        // ordinary folder named link.
        QTest::newRow("symlink then through it")
            << QList<Entry>{{"link", AE_IFLNK, "../outside"}, {"link/evil", AE_IFREG, "in"}}
            << QStringList({"link/evil"})
            << "type non regulier";
        // Neither hard link is made, not even g, whose name and target both lie inside. Only h, a
        // regular file, comes out.
        QTest::newRow("hard link")
            << QList<Entry>{{"h", AE_IFREG, "in"}, {"../outside/sentinel", AE_IFREG, "h", true}, {"g", AE_IFREG, "h", true}}
            << QStringList({"h"}) << "type non regulier";
        // The pipe is skipped with a warning. The folder d does not appear in the expected list
        // because files_under leaves folders out.
        QTest::newRow("fifo and dir") << QList<Entry>{{"p", AE_IFIFO, ""}, {"d/", AE_IFDIR, ""}, {"d/f", AE_IFREG, "in"}}
                                      << QStringList({"d/f"}) << "type non regulier";
        QTest::newRow("root itself") << QList<Entry>{{".", AE_IFREG, evil}} << QStringList()
                                     << "hors du dossier de destination";
    }
    void hostileEntries()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QStringList, written);
        QFETCH(QString, warning);
        QVERIFY(write_tar(m_archive, entries));
        // The fixture holds what it says.
        QProcess list;
        list.start("bsdtar", {"-tf", m_archive});
        QVERIFY(list.waitForFinished());
        // write_tar does not look at the result for each entry, so the count is checked with
        // another program. An entry lost while writing would otherwise make the test pass for
        // nothing.
        QCOMPARE(QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size(), entries.size());

        LogCapture log;
        ArchiveExtractor extractor(m_archive, m_dest);
        // The spy must be in place before startExtraction, which emits its result before it
        // returns; that is why the count can be checked right after, without an event loop.
        QSignalSpy finished(&extractor, &ArchiveExtractor::extractionFinished);
        extractor.startExtraction();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        if (!warning.isEmpty())
            QVERIFY(log.has(warning));
        QStringList expected = written;
        // Removal was not asked for, so the archive remains among the files. The sort puts it
        // where files_under will list it.
        expected << "pack.wztar";
        expected.sort();
        QCOMPARE(files_under(m_dest), expected);
        QCOMPARE(files_under(m_outside), QStringList({"sentinel"}));
        QFile sentinel(m_outside + "/sentinel");
        QVERIFY(sentinel.open(QIODevice::ReadOnly));
        QCOMPARE(sentinel.readAll(), QByteArray("keep"));
        QVERIFY(!QFile::exists(m_tmp.path() + "/x"));
    }

    // A link already in the destination never leads the writing out of it.
    void linkInDestinationPointingOut()
    {
        QVERIFY(QFile::link(m_outside, m_dest + "/out"));
        // The first entry would be written straight through the link; the second would first need
        // a folder created on the far side.
        QVERIFY(write_tar(m_archive, {{"out/evil", AE_IFREG, "evil"}, {"out/sub/evil", AE_IFREG, "evil"}}));
        ArchiveExtractor extractor(m_archive, m_dest);
        QSignalSpy finished(&extractor, &ArchiveExtractor::extractionFinished);
        extractor.startExtraction();
        QCOMPARE(finished.size(), 1);
        // Only the outside folder is checked, not the result of the extraction: the test leaves
        // open how the extractor deals with the link.
        QCOMPARE(files_under(m_outside), QStringList({"sentinel"}));
    }

    // An archive refused for what it holds is removed with the rest when the
    // caller asked for its removal: nothing would unpack it again.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: a truncated archive
        QTest::addColumn<bool>("remove");
        QTest::newRow("not an archive") << QByteArray("Error: this is no archive at all\n") << true;
        QTest::newRow("truncated") << QByteArray() << true;
        QTest::newRow("truncated, kept by the caller") << QByteArray() << false;
    }
    void failures()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, remove);
        if (content.isEmpty()) {
            QVERIFY(write_tar(m_archive, {{"a", AE_IFREG, QByteArray(40000, 'a')}, {"b", AE_IFREG, QByteArray(40000, 'b')}}));
            QFile file(m_archive);
            // The cut falls in the content of the first entry: after its 512-byte header, 29488 of
            // its 40000 bytes remain, and the second entry is gone entirely.
            QVERIFY(file.resize(30000));
        } else {
            QFile file(m_archive);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        LogCapture log;
        ArchiveExtractor extractor(m_archive, m_dest);
        extractor.setRemoveArchive(remove);
        QSignalSpy finished(&extractor, &ArchiveExtractor::extractionFinished);
        QSignalSpy hashed(&extractor, &ArchiveExtractor::fileHashed);
        extractor.startExtraction();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!extractor.errorString().isEmpty());
        // No digest is announced for a failed archive, so a receiver of fileHashed does not record
        // a file that is then taken away.
        QVERIFY(hashed.isEmpty());
        // Without removal the archive alone remains; in neither case does a partly written file
        // stay.
        QCOMPARE(files_under(m_dest), remove ? QStringList() : QStringList({"pack.wztar"}));
        QCOMPARE(log.has(QStringLiteral("archive refusee, supprimee :: ") + m_archive), remove);
    }

    // A small archive that unpacks to more than the ceiling stops there.
    void decompressionBombStops()
    {
        QVERIFY(write_tar(m_archive, {{"zeros", AE_IFREG, QByteArray(8 * 1024 * 1024, '\0')}}, true));
        // Guards the fixture: 8 MiB of zeros must really compress to a small file, or the test
        // would show nothing about the unpacked size.
        QVERIFY(QFileInfo(m_archive).size() < 200 * 1024);
        ArchiveExtractor extractor(m_archive, m_dest);
        // The ceiling of 1 MiB is above the size of the archive and below the 8 MiB it unpacks to,
        // so only the unpacked size can trip it.
        extractor.setMaxBytes(1024 * 1024);
        QSignalSpy finished(&extractor, &ArchiveExtractor::extractionFinished);
        extractor.startExtraction();
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(extractor.errorString().contains("taille autorisée"));
        QVERIFY(!QFile::exists(m_dest + "/zeros"));

        // The free-space reserve is a ceiling too.
        ArchiveExtractor reserved(m_archive, m_dest);
        // About 4.6 billion billion bytes, more than a disk has free, so the refusal does not
        // depend on the machine. The archive must still be in place for this second run, hence no
        // removal in the first.
        reserved.setFreeSpaceReserve(std::numeric_limits<qint64>::max() / 2);
        QSignalSpy finishedReserved(&reserved, &ArchiveExtractor::extractionFinished);
        reserved.startExtraction();
        QCOMPARE(finishedReserved.at(0).at(0).toBool(), false);
    }

    // What an archive declares counts before anything is written: an archive
    // past the ceiling is refused at once and leaves nothing behind, itself
    // included; a cut one leaves no file of the size it claimed.
    void hostileArchives_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("ceiling");
        QTest::addColumn<QString>("error"); // a pattern of the French error
        const QString tooBig = QStringLiteral("taille autorisée");
        QTest::newRow("sparse entry declaring 100 GiB") << "sparse" << (64LL << 30) << tooBig;
        // 10 GiB is below the ceiling of 64 GiB set here, so the missing content has to stop it.
        // The pattern also takes the size message.
        QTest::newRow("truncated, declaring 10 GiB")
            << "truncated" << (64LL << 30) << QStringLiteral("interrompue avant la fin|taille autorisée");
        // 200 files of 8192 bytes make 1638400 bytes against a ceiling of 1048576. The first 128
        // reach it exactly and the 129th goes past.
        QTest::newRow("many small entries past the ceiling") << "many" << (1LL << 20) << tooBig;
        // Four entries of 1 GiB against 3 GiB: no single one is too big, so the extractor has to
        // keep a running total.
        QTest::newRow("sparse entries, each under, together past") << "sparse many" << (3LL << 30) << tooBig;
    }
    void hostileArchives()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, ceiling);
        QFETCH(QString, error);
        const QString source = m_tmp.path() + "/source";
        // init does not clear this folder, so a file from an earlier row could otherwise remain in
        // it.
        QDir(source).removeRecursively();
        QVERIFY(QDir().mkpath(source));
        if (kind == "sparse") {
            QVERIFY(sparse_file(source + "/huge.wzvideo", 100LL << 30));
            QVERIFY(gnu_sparse_tar(m_archive, source, {"huge.wzvideo"}));
        } else if (kind == "sparse many") {
            QStringList names;
            for (int i = 0; i < 4; ++i) {
                names << QStringLiteral("part%1.wzvideo").arg(i);
                // A few real bytes at 4096 give each entry both data and holes, unlike the single
                // huge file above, which is one hole.
                QVERIFY(sparse_file(source + "/" + names.last(), 1LL << 30, 4096, "data"));
            }
            QVERIFY(gnu_sparse_tar(m_archive, source, names));
        } else {
            QByteArray bytes;
            if (kind == "truncated") {
                // 3000 bytes leave 440 in their last block, so 72 zeros complete it and the next
                // header starts on a block boundary. The second entry then declares 10 GiB and
                // supplies 64 KiB.
                bytes = ustar("first.wzvideo", 3000, QByteArray(3000, 'f') + QByteArray(512 - 3000 % 512, '\0'))
                        + ustar("cut.wzvideo", 10LL << 30, QByteArray(64 * 1024, 'c'));
            } else {
                // 8192 is 16 whole blocks, so no padding is needed between these entries.
                for (int i = 0; i < 200; ++i)
                    bytes += ustar(QByteArray("d/small") + QByteArray::number(i), 8192, QByteArray(8192, 's'));
                // Two zero blocks mark the end of a tar archive. With them this one is complete,
                // and only the ceiling can refuse it.
                bytes += QByteArray(1024, '\0');
            }
            QFile file(m_archive);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // The fixture is small, whatever it declares.
        QVERIFY2(QFileInfo(m_archive).size() < 4 * 1024 * 1024, qPrintable(QString::number(QFileInfo(m_archive).size())));

        ArchiveExtractor extractor(m_archive, m_dest);
        extractor.setMaxBytes(ceiling);
        extractor.setRemoveArchive(true);
        QSignalSpy finished(&extractor, &ArchiveExtractor::extractionFinished);
        QSignalSpy hashed(&extractor, &ArchiveExtractor::fileHashed);
        QElapsedTimer timer;
        timer.start();
        extractor.startExtraction();
        QVERIFY2(timer.elapsed() < 30000, "a bound on the refusal, not a measure"); // hashing 100 GiB took minutes
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY2(QRegularExpression(error).match(extractor.errorString()).hasMatch(), qPrintable(extractor.errorString()));
        QVERIFY(hashed.isEmpty());
        QCOMPARE(files_under(m_dest), QStringList()); // the refused archive too
        QCOMPARE(files_under(m_outside), QStringList({"sentinel"}));
        // A caller that relies on filesComplete must not take a refused archive for a finished
        // one.
        QVERIFY(!extractor.filesComplete());
    }

    // A sparse entry under the ceiling unpacks with its holes; the digest of
    // what the archive holds is that of the file read back.
    void sparseEntryUnpacks()
    {
        const QString source = m_tmp.path() + "/source";
        QDir(source).removeRecursively();
        QVERIFY(QDir().mkpath(source));
        // The data sits at 40 MiB in a file of 64 MiB, with a hole before and after it. Its 70000
        // bytes are not a whole number of 4096-byte pages.
        QVERIFY(sparse_file(source + "/s.wzvideo", 64LL << 20, 40LL << 20, QByteArray(70000, 'x')));
        QVERIFY(gnu_sparse_tar(m_archive, source, {"s.wzvideo"}));
        QVERIFY(QFileInfo(m_archive).size() < 1024 * 1024);
        ArchiveExtractor extractor(m_archive, m_dest);
        QSignalSpy finished(&extractor, &ArchiveExtractor::extractionFinished);
        QSignalSpy hashed(&extractor, &ArchiveExtractor::fileHashed);
        extractor.startExtraction();
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(hashed.size(), 1);
        QProcess sum;
        // An independent tool reads the source file, holes as zeros, so the digest is not checked
        // against the extractor's own reading.
        sum.start("sha256sum", {source + "/s.wzvideo"});
        QVERIFY(sum.waitForFinished());
        // sha256sum prints 64 hexadecimal digits and then the file name; only the digits are
        // compared.
        QCOMPARE(hashed.at(0).at(1).toString(), QString::fromLatin1(sum.readAllStandardOutput().left(64)));
        // The file ends in a hole, so its length cannot come from the last bytes written; this
        // catches a file that stops after the data.
        QCOMPARE(QFileInfo(m_dest + "/s.wzvideo").size(), 64LL << 20);
    }

    // Against its expected digest an archive found on disk is unpacked, or,
    // damaged, refused before a byte is written.
    void checkedAgainstItsDigest_data()
    {
        QTest::addColumn<bool>("intact");
        QTest::newRow("intact") << true;
        QTest::newRow("damaged") << false;
    }
    void checkedAgainstItsDigest()
    {
        QFETCH(bool, intact);
        QVERIFY(write_tar(m_archive, {{"a.wzvideo", AE_IFREG, QByteArray(30000, 'a')}}));
        QFile file(m_archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        // The expected digest is altered, not the archive, which would still unpack. Only the
        // digest check can therefore make this row fail.
        if (!intact)
            digest[0] = digest[0] == '0' ? '1' : '0';
        ArchiveExtractor extractor(m_archive, m_dest);
        // Upper case here against the lower case of toHex(): the comparison must ignore case.
        extractor.setExpectedSha256(QString::fromLatin1(digest).toUpper());
        QSignalSpy checked(&extractor, &ArchiveExtractor::archiveChecked);
        QSignalSpy finished(&extractor, &ArchiveExtractor::extractionFinished);
        extractor.startExtraction();
        QCOMPARE(checked.size(), 1);
        QCOMPARE(checked.at(0).at(0).toBool(), intact);
        QCOMPARE(finished.at(0).at(0).toBool(), intact);
        QCOMPARE(extractor.archiveDamaged(), !intact);
        // A damaged archive is left on disk here, where removal was not asked for, and nothing
        // from it appears beside it.
        QCOMPARE(files_under(m_dest), intact ? QStringList({"a.wzvideo", "pack.wztar"}) : QStringList({"pack.wztar"}));
    }

    // A staging folder left by a cut extraction is cleared, and nothing of
    // it takes a final name.
    void leftoversOfACutExtraction()
    {
        QVERIFY(write_tar(m_archive, {{"a.wzvideo", AE_IFREG, QByteArray(30000, 'a')}}));
        // Asked of the extractor itself, so the leftovers lie where the next run will look,
        // whatever the naming rule is.
        const QString staging = ArchiveExtractor::staging_folder(m_dest, m_archive);
        QVERIFY(QDir().mkpath(staging));
        QFile half(staging + "/0");
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write("half");
        half.close();
        // Clearing the folder must remove this link and not follow it; the sentinel check at the
        // end of the test would show the difference.
        QFile::link(m_outside, staging + "/1");
        ArchiveExtractor extractor(m_archive, m_dest);
        QSignalSpy finished(&extractor, &ArchiveExtractor::extractionFinished);
        extractor.startExtraction();
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(files_under(m_dest), QStringList({"a.wzvideo", "pack.wztar"}));
        QFile a(m_dest + "/a.wzvideo");
        QVERIFY(a.open(QIODevice::ReadOnly));
        // The content is compared as well as the name, since the old half-written file must not
        // end up as a.wzvideo.
        QCOMPARE(a.readAll(), QByteArray(30000, 'a'));
        QCOMPARE(files_under(m_outside), QStringList({"sentinel"}));
    }

    // Only the files of this archive are hashed, as sha256sum sees them; the
    // archive is removed after success.
    void hashesWhatItWrote()
    {
        QFile earlier(m_dest + "/earlier.wzvideo");
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("not from the archive");
        earlier.close();
        // Four files are packed but two digests are expected: the hidden file and the inner .wztar
        // are not announced. The empty notes.txt is.
        QVERIFY(write_tar(m_archive, {{"2024-03-05/143000/1_20240305_143012.wzvideo", AE_IFREG, QByteArray(30000, 'v')},
                                      {"2024-03-05/143000/.hidden", AE_IFREG, "h"},
                                      {"inner.wztar", AE_IFREG, "t"},
                                      {"notes.txt", AE_IFREG, ""}}));
        ArchiveExtractor extractor(m_archive, m_dest);
        extractor.setRemoveArchive(true);
        QSignalSpy finished(&extractor, &ArchiveExtractor::extractionFinished);
        QSignalSpy hashed(&extractor, &ArchiveExtractor::fileHashed);
        extractor.startExtraction();
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(extractor.errorString().isEmpty());
        QVERIFY(!QFile::exists(m_archive));
        QStringList paths;
        for (const QList<QVariant> &signal : hashed) {
            const QString path = signal.at(0).toString();
            paths << path.mid(m_dest.size() + 1);
            QProcess sum;
            // Run on the extracted file, so the announced digest is tied to what is really on
            // disk.
            sum.start("sha256sum", {path});
            QVERIFY(sum.waitForFinished());
            QCOMPARE(signal.at(1).toString(), QString::fromLatin1(sum.readAllStandardOutput().left(64)));
        }
        // The order counts too: digests come in the order of the entries. The file that was there
        // before the extraction must not appear.
        QCOMPARE(paths, QStringList({"2024-03-05/143000/1_20240305_143012.wzvideo", "notes.txt"}));
    }
};

// No window is needed, so the test runs without a display.
QTEST_GUILESS_MAIN(TestArchiveExtractor)
#include "tst_archive_extractor.moc"
