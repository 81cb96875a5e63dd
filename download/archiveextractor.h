#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Unpacks one downloaded archive into a folder. Only regular files are written,
// and only inside the destination; the bytes written stop at a ceiling.
class ArchiveExtractor : public QObject
{
    Q_OBJECT
public:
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

public slots:
    void startExtraction();

signals:
    void extractionFinished(bool success);
    void fileHashed(QString filePath, QString sha256);

private:
    bool extract(QStringList *written);
    bool removeTheArchive();
    void hashWritten(const QStringList &written);

    QString m_errorString;
    bool m_removeArchive = false;
    bool m_hashFiles = true;
    QString m_archivePath;
    QString m_destination;
    qint64 m_maxBytes;
    qint64 m_reserve = 256LL * 1024 * 1024;
};
