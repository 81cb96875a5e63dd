#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Unpacks one downloaded archive into a folder. Only regular files are written,
// and only inside the destination. The sizes the entries declare (sparse ones
// by the size they unpack to) and the bytes written count against a ceiling
// before anything is written past it.
//
// All or nothing: the entries are written into a hidden staging folder of the
// destination (".<archive name>.unpacking"), flushed to disk, and take their
// names only once every one of them is whole; a failed extraction removes what
// it wrote. A half-written file never carries its final name, so an extraction
// cut by a crash is simply run again. An archive that is refused for what it
// holds (past the ceiling, cut short, unreadable) goes too when the archive is
// to be removed: nothing would ever unpack it.
class ArchiveExtractor : public QObject
{
    Q_OBJECT
public:
    // The moments of one extraction, in order (index: the entry or the file).
    enum class Stage { Begin, Checked, Data, EntryDone, Named, Hashing, Removed };
    // Called on the extracting thread at each moment; a test stops a program
    // there. Set before any extraction starts.
    using StageHook = std::function<void(Stage stage, int index)>;
    static void set_stage_hook(StageHook hook);

    ArchiveExtractor(const QString &archivePath, const QString &destination, QObject *parent = nullptr);

    void setRemoveArchive(bool remove) { m_removeArchive = remove; }
    bool removeArchive() const { return m_removeArchive; }
    void setHashFiles(bool hash) { m_hashFiles = hash; }
    QString errorString() const { return m_errorString; }

    // Most bytes one extraction writes ("downloadmanager/extractMaxBytes"),
    // and the free space it always leaves on the destination's volume.
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    void setFreeSpaceReserve(qint64 bytes) { m_reserve = bytes; }
    static qint64 default_max_bytes();

    // With a digest (hex), the archive is checked against it first; a mismatch
    // ends the extraction before anything is written, archiveDamaged() true.
    void setExpectedSha256(const QString &hex) { m_expectedSha = hex.trimmed().toLower(); }
    bool archiveDamaged() const { return m_damaged; }
    // Files are flushed to disk before they take their names (on by default).
    void setSyncToDisk(bool on) { m_sync = on; }
    // After the extraction: every file of the archive is on disk under its
    // name (and its digest checked when hashing), even if the archive itself
    // could not be removed.
    bool filesComplete() const { return m_complete; }

    static QString staging_folder(const QString &destination, const QString &archivePath);

public slots:
    void startExtraction();

signals:
    // Only with an expected digest: the outcome of the check.
    void archiveChecked(bool intact);
    void extractionFinished(bool success);
    void fileHashed(QString filePath, QString sha256);

private:
    struct Staged
    {
        QString staged;
        QString target;
        QString sha256; // of the entry's bytes as read, when hashing
    };

    bool checkArchive();
    bool extract(QList<Staged> *staged);
    bool name(const QList<Staged> &staged, QStringList *named, QStringList *created);
    bool checkDigests(const QList<Staged> &staged);
    bool removeTheArchive();
    void fail(const QString &text);

    QString m_errorString;
    bool m_removeArchive = false;
    bool m_hashFiles = true;
    QString m_archivePath;
    QString m_destination;
    qint64 m_maxBytes;
    qint64 m_reserve = 256LL * 1024 * 1024;
    QString m_expectedSha;
    bool m_damaged = false;
    bool m_sync = true;
    bool m_complete = false;
    bool m_refused = false;
};
