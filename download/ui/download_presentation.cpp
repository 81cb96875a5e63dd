#include "download_presentation.h"

#include "presentation_interface.h"
#include "wztheme.h"

#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
Download_presentation::CancelPrompter &cancel_prompter()
{
    static Download_presentation::CancelPrompter prompter;
    return prompter;
}
}

Download_presentation::Download_presentation(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setAlignment(Qt::AlignTop);
}

void Download_presentation::set_geometry(QRect rect)
{
    setGeometry(rect);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void Download_presentation::add_item(Presentation_Interface *item)
{
    if (!item)
        return;
    m_items.append(item);
    m_layout->addWidget(item);
}

int Download_presentation::active_downloads_count() const
{
    int count = 0;
    for (const Presentation_Interface *item : m_items)
        count += item->is_active() ? 1 : 0;
    return count;
}

void Download_presentation::set_cancel_prompter(CancelPrompter prompter)
{
    cancel_prompter() = std::move(prompter);
}

bool Download_presentation::ask_cancel_downloads(QWidget *parent)
{
    if (cancel_prompter())
        return cancel_prompter()(parent);
    QMessageBox box(parent);
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    box.setIcon(QMessageBox::Question);
    box.setText(QStringLiteral("Téléchargements actifs"));
    box.setInformativeText(QStringLiteral("Souhaitez-vous annuler les téléchargements actifs ?"));
    box.addButton(QStringLiteral("Non"), QMessageBox::RejectRole);
    QPushButton *yes = box.addButton(QStringLiteral("Oui"), QMessageBox::AcceptRole);
    box.exec();
    return box.clickedButton() == yes;
}
