/*
 * Builds a modal window whose single label takes the updater's summary once, at construction.
 */
#include "updatedialog.h"

#include "downloadbinary.h"

#include <QLabel>
#include <QVBoxLayout>

UpdateDialog::UpdateDialog(DownloadBinary *updater, QWidget *parent) : QDialog(parent), m_updater(updater)
{
    setWindowTitle(QStringLiteral("Mise à jour"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(this);
    // Markup in the summary is shown literally, not rendered.
    label->setTextFormat(Qt::PlainText);
    label->setText(updater ? updater->updateSummary() : QString());
    layout->addWidget(label);
}
