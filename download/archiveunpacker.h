#pragma once

#include "downloadfilerecord.h"

#include <QObject>
#include <QString>

class ArchiveExtractor;
class QThread;

// Unpacks one downloaded archive of an archive download inside its own folder,
// on a thread of its own. The digests of its files go to the hash journal, and
// its entry in the download journal turns finished on that thread once every
// file it holds is on disk and hashed: a program killed at any moment before
// finds the entry still to do, and the next start unpacks the archive again
// (or fetches it again when it is damaged or gone).
// Destroying the unpacker waits for the extraction, which is never cut.
class ArchiveUnpacker : public QObject
{
    Q_OBJECT
public:
    // record: the archive as the archive download journalled it.
    explicit ArchiveUnpacker(const DownloadFileRecord &record, QObject *parent = nullptr);
    ~ArchiveUnpacker() override;

    // check: the archive was found on disk at a new start; it is checked
    // against its digest first, and a damaged one is removed and reported by
    // checked(false), its journal entry left to do.
    void start(bool check);
    DownloadFileRecord record() const { return m_record; }
    // After finished(): the extractor's error or notice, and whether the
    // archive was found damaged (and removed).
    QString errorString() const { return m_error; }
    bool damaged() const { return m_damaged; }

signals:
    void checked(bool intact);
    void finished(bool success);

private:
    DownloadFileRecord m_record;
    QThread *m_thread = nullptr;
    ArchiveExtractor *m_extractor = nullptr;
    bool m_result = false; // written on the extracting thread, read once it ended
    QString m_error;
    bool m_damaged = false;
};
