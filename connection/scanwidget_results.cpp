// ScanWidget: running a scan, its progress, the rows of found servers and the close.
#include "scanwidget.h"

#include "dropdowncombobox.h"
#include "logger.h"
#include "scanwidget_styles.h"
#include "wztheme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace scanwidget_styles;

namespace {

int systemLookup(const QString &address, QObject *context, ScanWidget::LookupHandler handler)
{
    return QHostInfo::lookupHost(address, context, [handler](const QHostInfo &info) { handler(info); });
}

ScanWidget::HostLookup &hostLookup()
{
    static ScanWidget::HostLookup lookup = systemLookup;
    return lookup;
}

} // namespace

void ScanWidget::set_host_lookup(HostLookup lookup)
{
    hostLookup() = lookup ? std::move(lookup) : HostLookup(systemLookup);
}

void ScanWidget::doScan()
{
    if (m_scanning)
        stopScan();
    else
        startScan();
}

void ScanWidget::resetResults()
{
    abortLookups();
    if (m_result_list)
        m_result_list->clear();
    m_range_mode = Scan::Exact;
    m_found = 0;
    m_cancelled = false;
    m_scanned = false;
    m_current_address.clear();
    if (m_connect_button)
        m_connect_button->setEnabled(false);
}

void ScanWidget::startScan()
{
    QString address;
    int prefix = -1;
    bool routed = false;
    if (m_interface_picker->currentData(CustomNetworkRole).toBool()) {
        if (!parseNetwork(m_network_field->text(), &address, &prefix)) {
            m_progress_bar->hide();
            m_notice_label->setText(QStringLiteral("Réseau invalide. Format attendu : 192.168.0.0/24"));
            m_notice_label->show();
            return;
        }
        routed = true;
    } else if (m_interface_picker->currentIndex() >= 0) {
        address = m_interface_picker->currentData(AddressRole).toString();
        const QVariant prefixData = m_interface_picker->currentData(PrefixRole);
        routed = m_interface_picker->currentData(RoutedRole).toBool();
        if (prefixData.isValid()) {
            prefix = prefixData.toInt();
            if (prefix == 32)
                routed = true;
        }
    }
    if (address.isEmpty()) {
        m_progress_bar->hide();
        m_notice_label->setText(QStringLiteral("Aucune interface réseau IPv4 disponible."));
        m_notice_label->show();
        return;
    }

    if (m_scan) {
        m_scan->disconnect(this);
        m_scan->stop();
        m_scan->deleteLater();
        m_scan = nullptr;
    }
    resetResults();
    updateResultsVisibility();

    m_scan = new Scan(address, prefix, routed, this);
    connect(m_scan, &Scan::emit_ip, this, &ScanWidget::insertRow);
    connect(m_scan, &Scan::progress, this, &ScanWidget::onProgress);
    connect(m_scan, &Scan::scanRange, this, &ScanWidget::onScanRange);
    connect(m_scan, &Scan::finish, this, &ScanWidget::scanFinished);

    m_scanning = true;
    m_scan_button->setText(QStringLiteral("Annuler"));
    m_scan_button->setStyleSheet(WzTheme::apply(QString::fromLatin1(kCancelButton)));
    m_interface_picker->setEnabled(false);
    m_network_field->setEnabled(false);
    m_progress_bar->setRange(0, 254);
    m_progress_bar->setValue(0);
    m_progress_bar->show();
    m_notice_label->setText(QStringLiteral("Recherche en cours…"));
    m_notice_label->show();
}

void ScanWidget::stopScan()
{
    m_cancelled = true;
    if (m_scan)
        m_scan->stop(); // its finish runs scanFinished
    else
        scanFinished();
}

void ScanWidget::onScanRange(int hostCount, Scan::RangeMode mode)
{
    m_range_mode = mode;
    if (m_progress_bar && hostCount > 0)
        m_progress_bar->setRange(0, hostCount);
    if (mode != Scan::Exact && m_notice_label) {
        m_notice_label->setText(QStringLiteral("Recherche en cours…\n") + rangeNotice(mode));
        m_notice_label->show();
    }
}

void ScanWidget::onProgress(int current, int total, QString ip)
{
    m_current_address = ip;
    m_progress_bar->setRange(0, total > 0 ? total : 254);
    m_progress_bar->setValue(current);
    updateStatusText();
}

void ScanWidget::updateStatusText()
{
    if (!m_notice_label || !m_progress_bar)
        return;
    QString text;
    if (!m_current_address.isEmpty())
        text = m_current_address + QStringLiteral(" · ");
    text += QString::number(m_progress_bar->value()) + QLatin1Char('/') + QString::number(m_progress_bar->maximum());
    text += QStringLiteral(" · ") + tr("%n trouvé(s)", nullptr, m_found);
    if (m_range_mode != Scan::Exact)
        text += QLatin1Char('\n') + rangeNotice(m_range_mode);
    m_notice_label->setText(text);
    m_notice_label->show();
}

void ScanWidget::insertRow(QString ip, QString)
{
    logLine(QStringLiteral("[Info] Network Scanner View :: insert ") + ip);
    auto *item = new QListWidgetItem(m_result_list);
    item->setSizeHint(QSize(0, 48));
    item->setData(Qt::UserRole, ip);
    QLabel *nameLabel = nullptr;
    QLabel *addressLabel = nullptr;
    m_result_list->setItemWidget(item, makeResultRow(ip, &nameLabel, &addressLabel));
    ++m_found;
    updateResultsVisibility();
    updateStatusText();
    startReverseLookup(ip, nameLabel, addressLabel);
}

QWidget *ScanWidget::makeResultRow(const QString &ip, QLabel **nameLabel, QLabel **addressLabel)
{
    auto *row = new QWidget;
    row->setStyleSheet(QString::fromLatin1(kTransparent));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(11);

    auto *icon = new QLabel(row);
    icon->setPixmap(svgPixmap(kIconServer, QSize(20, 20)));
    icon->setFixedSize(20, 20);

    auto *block = new QVBoxLayout;
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(1);
    auto *name = new QLabel(row);
    name->setObjectName(QStringLiteral("rowName"));
    name->setStyleSheet(WzTheme::apply(QString::fromLatin1(kRowName)));
    name->hide();
    auto *address = new QLabel(ip, row);
    address->setObjectName(QStringLiteral("rowAddress"));
    address->setStyleSheet(WzTheme::apply(QString::fromLatin1(kRowAddress)));
    block->addWidget(name);
    block->addWidget(address);

    auto *chevron = new QLabel(row);
    chevron->setPixmap(svgPixmap(kIconChevron, QSize(14, 14)));
    chevron->setFixedSize(14, 14);

    layout->addWidget(icon);
    layout->addLayout(block, 1);
    layout->addWidget(chevron);
    *nameLabel = name;
    *addressLabel = address;
    return row;
}

void ScanWidget::startReverseLookup(const QString &ip, QLabel *nameLabel, QLabel *addressLabel)
{
    QPointer<QLabel> name(nameLabel);
    QPointer<QLabel> address(addressLabel);
    const int id = hostLookup()(ip, this, [this, ip, name, address](const QHostInfo &info) {
        m_lookups.removeAll(info.lookupId());
        if (!name || !address)
            return;
        const QString host = info.hostName();
        if (host.isEmpty() || host == ip)
            return;
        name->setText(host);
        name->show();
        address->setStyleSheet(WzTheme::apply(QString::fromLatin1(kRowAddressNamed)));
    });
    m_lookups.append(id);
}

void ScanWidget::abortLookups()
{
    for (int id : std::as_const(m_lookups))
        QHostInfo::abortHostLookup(id);
    m_lookups.clear();
}

void ScanWidget::updateResultsVisibility()
{
    if (!m_result_list)
        return;
    const int rows = m_result_list->count();
    const bool any = rows > 0;
    m_result_list->setVisible(any);
    if (m_hint_label)
        m_hint_label->setVisible(any);
    if (m_connect_button)
        m_connect_button->setVisible(any);
    if (any)
        m_result_list->setMaximumHeight(48 * rows + 2);
    if (m_empty_panel)
        m_empty_panel->setVisible(!any && m_scanned && m_found == 0 && !m_cancelled);
}

void ScanWidget::scanFinished()
{
    m_scanning = false;
    m_scanned = true;
    m_scan_button->setText(QStringLiteral("Scanner le réseau"));
    m_scan_button->setStyleSheet(WzTheme::apply(QString::fromLatin1(kButton)));
    m_interface_picker->setEnabled(true);
    m_network_field->setEnabled(true);
    updateScanAvailability();
    m_progress_bar->hide();
    updateResultsVisibility();

    QString summary;
    if (m_found > 0)
        summary = m_cancelled ? tr("Scan interrompu · %n serveur(s)", nullptr, m_found)
                              : tr("%n serveur(s) trouvé(s) · terminé", nullptr, m_found);
    else if (m_cancelled)
        summary = QStringLiteral("Scan interrompu");
    if (m_range_mode != Scan::Exact)
        summary = summary.isEmpty() ? rangeNotice(m_range_mode) : summary + QLatin1Char('\n') + rangeNotice(m_range_mode);
    m_notice_label->setText(summary);
    m_notice_label->setVisible(!summary.isEmpty());
}

void ScanWidget::connectSelected()
{
    QListWidgetItem *item = m_result_list->currentItem();
    if (!item)
        return;
    const QString ip = item->data(Qt::UserRole).toString();
    if (ip.isEmpty())
        return;
    logLine(QStringLiteral("[Info] Network Scanner View :: connect ") + ip);
    emit emit_ip(ip, QStringLiteral("443"));
    if (m_scanning)
        stopScan();
}

void ScanWidget::close_widget()
{
    logLine(QStringLiteral("[Info] Network Scanner View :: Close"));
    emit emit_close();
}

void ScanWidget::closeEvent(QCloseEvent *event)
{
    logLine(QStringLiteral("[Info] Network Scanner View :: Close Event catched"));
    m_progress_bar->hide();
    if (m_scan) {
        m_scan->stop();
        m_scan->deleteLater();
        m_scan = nullptr;
    }
    abortLookups();
    m_scanning = false;
    QWidget::closeEvent(event);
}
