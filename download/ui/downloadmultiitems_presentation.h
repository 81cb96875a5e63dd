#pragma once

#include "downloadfilerecord.h"
#include "presentation_interface.h"

#include <QList>

class QLabel;

// One row of the download window for the files of an archive download.
class DownloadMultiItems_Presentation : public Presentation_Interface
{
    Q_OBJECT
public:
    DownloadMultiItems_Presentation(QList<DownloadFileRecord> files, QString archive_path);

    void set_full_datasize(qint64 size);
    qint64 full_datasize() const { return m_fullDatasize; }
    QList<DownloadFileRecord> files() const { return m_files; }
    QString getFileName() const override;
    bool is_active() const override { return !m_files.isEmpty(); }

private:
    QList<DownloadFileRecord> m_files;
    QString m_archivePath;
    qint64 m_fullDatasize = -1;
    QLabel *m_label = nullptr;
};
