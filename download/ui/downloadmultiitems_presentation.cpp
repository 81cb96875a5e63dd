#include "downloadmultiitems_presentation.h"

#include <QHBoxLayout>
#include <QLabel>

DownloadMultiItems_Presentation::DownloadMultiItems_Presentation(QList<DownloadFileRecord> files,
                                                                 QString archive_path)
    : m_files(std::move(files)), m_archivePath(std::move(archive_path))
{
    auto *layout = new QHBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(getFileName());
    layout->addWidget(m_label);
}

void DownloadMultiItems_Presentation::set_full_datasize(qint64 size)
{
    m_fullDatasize = size;
}

QString DownloadMultiItems_Presentation::getFileName() const
{
    return m_archivePath;
}
