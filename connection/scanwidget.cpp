#include "scanwidget.h"

#include "dropdowncombobox.h"
#include "routeentry.h"
#include "scanwidget_styles.h"
#include "wztheme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>

using namespace scanwidget_styles;

namespace {

QList<ScanInterface> systemInterfaces()
{
    QList<ScanInterface> out;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : all)
        out.append({i.name(), i.humanReadableName(), i.flags(), i.hardwareAddress(), i.addressEntries()});
    return out;
}

ScanWidget::InterfaceSource &interfaceSource()
{
    static ScanWidget::InterfaceSource source = systemInterfaces;
    return source;
}

quint32 maskOf(int prefix)
{
    return prefix <= 0 ? 0u : (prefix >= 32 ? 0xFFFFFFFFu : 0xFFFFFFFFu << (32 - prefix));
}

bool takesPart(const ScanInterface &i)
{
    return i.flags.testFlag(QNetworkInterface::IsUp) && !i.flags.testFlag(QNetworkInterface::IsLoopBack)
           && i.hardwareAddress != QLatin1String("00:00:00:00:00:00");
}

bool isIPv4(const QNetworkAddressEntry &entry)
{
    return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
}

} // namespace

void ScanWidget::set_interface_source(InterfaceSource source)
{
    interfaceSource() = source ? std::move(source) : InterfaceSource(systemInterfaces);
}

QPixmap scanwidget_styles::svgPixmap(const QString &path, const QSize &size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

ScanWidget::ScanWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("container"));
    setAttribute(Qt::WA_StyledBackground);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *radar = new QLabel(this);
    radar->setPixmap(svgPixmap(kIconRadar, QSize(18, 18)));
    radar->setStyleSheet(QString::fromLatin1(kTransparent));
    auto *title = new QLabel(QStringLiteral("Scanner réseau"), this);
    title->setStyleSheet(WzTheme::apply(QString::fromLatin1(kTitle)));
    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("close"));
    close->setIcon(QIcon(svgPixmap(kIconClose, QSize(14, 14))));
    close->setIconSize(QSize(14, 14));
    close->setFixedSize(26, 26);
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(WzTheme::apply(QString::fromLatin1(kCloseButton)));
    header->addWidget(radar);
    header->addWidget(title, 1);
    header->addWidget(close);
    connect(close, &QPushButton::clicked, this, &ScanWidget::close_widget);

    // Picker, filled before its signals are connected.
    m_interface_picker = new DropDownComboBox(this);
    m_interface_picker->setObjectName(QStringLiteral("interfacePicker"));
    m_interface_picker->setIconSize(QSize(16, 16));
    m_interface_picker->setStyleSheet(WzTheme::apply(QString::fromLatin1(kPicker)));
    populateInterfaces();

    m_network_field = new QLineEdit(this);
    m_network_field->setObjectName(QStringLiteral("networkField"));
    m_network_field->setPlaceholderText(QStringLiteral("192.168.0.0/24"));
    m_network_field->setClearButtonEnabled(true);
    m_network_field->setStyleSheet(WzTheme::apply(QString::fromLatin1(kNetworkField)));
    m_network_field->hide();

    m_scan_button = makeButton(QStringLiteral("Scanner le réseau"));
    m_scan_button->setObjectName(QStringLiteral("scanButton"));
    m_scan_button->setCursor(Qt::PointingHandCursor);
    connect(m_scan_button, &QPushButton::clicked, this, &ScanWidget::doScan);

    connect(m_interface_picker, &QComboBox::currentIndexChanged, this, &ScanWidget::onInterfaceChanged);
    connect(m_network_field, &QLineEdit::textChanged, this, &ScanWidget::updateScanAvailability);
    connect(m_network_field, &QLineEdit::returnPressed, this, [this] {
        if (!m_scanning)
            doScan();
    });
    if (m_no_interface)
        m_interface_picker->setCurrentIndex(m_interface_picker->count() - 1);
    onInterfaceChanged();

    m_progress_bar = new QProgressBar(this);
    m_progress_bar->setObjectName(QStringLiteral("progressBar"));
    m_progress_bar->setRange(0, 254);
    m_progress_bar->setValue(0);
    m_progress_bar->setTextVisible(false);
    m_progress_bar->setFixedHeight(6);
    m_progress_bar->setStyleSheet(WzTheme::apply(QString::fromLatin1(kProgressBar)));
    m_progress_bar->hide();

    m_notice_label = new QLabel(this);
    m_notice_label->setObjectName(QStringLiteral("noticeLabel"));
    m_notice_label->setWordWrap(true);
    m_notice_label->setStyleSheet(WzTheme::apply(QString::fromLatin1(kNotice)));
    m_notice_label->hide();
    updateScanAvailability();

    buildResultList();

    m_empty_panel = new QWidget(this);
    m_empty_panel->setObjectName(QStringLiteral("emptyPanel"));
    auto *emptyLayout = new QVBoxLayout(m_empty_panel);
    emptyLayout->setContentsMargins(12, 20, 12, 20);
    emptyLayout->setSpacing(10);
    auto *radarOff = new QLabel(m_empty_panel);
    radarOff->setPixmap(svgPixmap(kIconRadarOff, QSize(40, 40)));
    radarOff->setAlignment(Qt::AlignCenter);
    radarOff->setStyleSheet(QString::fromLatin1(kTransparent));
    auto *emptyText = new QLabel(
        QStringLiteral("Aucun serveur trouvé.\nVérifiez l'interface réseau sélectionnée, puis réessayez."),
        m_empty_panel);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    emptyText->setStyleSheet(WzTheme::apply(QString::fromLatin1(kEmptyText)));
    emptyLayout->addWidget(radarOff);
    emptyLayout->addWidget(emptyText);
    m_empty_panel->hide();

    // Wider than the panel's 250-pixel column at this size: it wraps instead of being
    // cut, and never inside the quoted button name.
    m_hint_label = new QLabel(QStringLiteral("Double-cliquez une ligne ou "
                                             "<span style=\"white-space:nowrap\">« Connecter »</span>"),
                              this);
    m_hint_label->setObjectName(QStringLiteral("hintLabel"));
    m_hint_label->setTextFormat(Qt::RichText);
    m_hint_label->setWordWrap(true);
    m_hint_label->setStyleSheet(WzTheme::apply(QString::fromLatin1(kNotice)));
    m_hint_label->hide();

    m_connect_button = makeButton(QStringLiteral("Connecter"));
    m_connect_button->setObjectName(QStringLiteral("connectButton"));
    m_connect_button->setCursor(Qt::PointingHandCursor);
    m_connect_button->setEnabled(false);
    m_connect_button->hide();
    connect(m_connect_button, &QPushButton::clicked, this, &ScanWidget::connectSelected);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(10);
    layout->addLayout(header);
    layout->addWidget(m_interface_picker);
    layout->addWidget(m_network_field);
    layout->addWidget(m_scan_button);
    layout->addWidget(m_progress_bar);
    layout->addWidget(m_notice_label);
    layout->addWidget(m_result_list, 1);
    layout->addWidget(m_empty_panel);
    layout->addWidget(m_hint_label);
    layout->addWidget(m_connect_button);
    layout->addStretch();
}

ScanWidget::~ScanWidget()
{
    abortLookups();
}

QPushButton *ScanWidget::makeButton(const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setStyleSheet(WzTheme::apply(QString::fromLatin1(kButton)));
    return button;
}

void ScanWidget::buildResultList()
{
    m_result_list = new QListWidget(this);
    m_result_list->setObjectName(QStringLiteral("resultList"));
    m_result_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_result_list->setFrameShape(QFrame::NoFrame);
    m_result_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_result_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_result_list->setStyleSheet(WzTheme::apply(QString::fromLatin1(kResultList)));
    m_result_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(m_result_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_connect_button->setEnabled(m_result_list->currentItem() != nullptr); });
    connect(m_result_list, &QListWidget::itemDoubleClicked, this, [this] { connectSelected(); });
    m_result_list->hide();
}

void ScanWidget::populateInterfaces()
{
    const QIcon icon(svgPixmap(kIconNetwork, QSize(16, 16)));
    const QList<ScanInterface> interfaces = interfaceSource()();

    QList<QPair<quint32, int>> local;
    for (const ScanInterface &i : interfaces) {
        if (!takesPart(i))
            continue;
        for (const QNetworkAddressEntry &entry : i.addressEntries) {
            if (!isIPv4(entry))
                continue;
            int prefix = entry.prefixLength();
            if (prefix < 0 || prefix == 32)
                prefix = 24;
            local.append({entry.ip().toIPv4Address() & maskOf(prefix), prefix});
        }
    }
    auto isLocal = [&local](const RouteEntry &r) { return local.contains(qMakePair(r.network, r.prefix)); };

    const QList<RouteEntry> routes = routed_networks();
    QList<bool> placed(routes.size(), false);

    for (const ScanInterface &i : interfaces) {
        if (!takesPart(i))
            continue;
        bool added = false;
        for (const QNetworkAddressEntry &entry : i.addressEntries) {
            if (!isIPv4(entry))
                continue;
            const QString address = entry.ip().toString();
            m_interface_picker->addItem(icon, i.humanReadableName + QStringLiteral(" - ") + address);
            const int index = m_interface_picker->count() - 1;
            m_interface_picker->setItemData(index, address, AddressRole);
            m_interface_picker->setItemData(index, entry.prefixLength(), PrefixRole);
            added = true;
        }
        if (!added)
            continue;
        for (qsizetype r = 0; r < routes.size(); ++r) {
            if (placed[r])
                continue;
            if (routes[r].interface_name != i.name && routes[r].interface_name != i.humanReadableName)
                continue;
            placed[r] = true;
            if (!isLocal(routes[r]))
                addRouteItem(routes[r], true);
        }
    }
    for (qsizetype r = 0; r < routes.size(); ++r)
        if (!placed[r] && !isLocal(routes[r]))
            addRouteItem(routes[r], false);

    if (m_interface_picker->count() == 0) {
        m_no_interface = true;
        m_interface_picker->addItem(icon, QStringLiteral("Aucune interface IPv4 détectée"));
    } else {
        m_interface_picker->setCurrentIndex(0);
    }
    m_interface_picker->addItem(icon, QStringLiteral("Autre réseau…"));
    m_interface_picker->setItemData(m_interface_picker->count() - 1, true, CustomNetworkRole);

    int widest = 0;
    const QFontMetrics metrics(m_interface_picker->font());
    for (int index = 0; index < m_interface_picker->count(); ++index) {
        m_interface_picker->setItemData(index, QSize(30, 28), Qt::SizeHintRole);
        widest = std::max(widest, metrics.horizontalAdvance(m_interface_picker->itemText(index)));
    }
    m_interface_picker->view()->setTextElideMode(Qt::ElideNone);
    m_interface_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_interface_picker->view()->setMinimumWidth(widest + 48);
    m_interface_picker->setMinimumWidth(std::min(widest + 68, 200));
}

void ScanWidget::addRouteItem(const RouteEntry &route, bool indent)
{
    const QString network = QHostAddress(route.network).toString();
    const QString networkText = network + QLatin1Char('/') + QString::number(route.prefix);
    QString text;
    if (indent)
        text = QStringLiteral("    \u21B3 ") + networkText;
    else if (!route.interface_name.isEmpty())
        text = route.interface_name + QStringLiteral(" → ") + networkText;
    else
        text = networkText;

    m_interface_picker->addItem(QIcon(svgPixmap(kIconNetwork, QSize(16, 16))), text);
    const int index = m_interface_picker->count() - 1;
    m_interface_picker->setItemData(index, network, AddressRole);
    m_interface_picker->setItemData(index, route.prefix, PrefixRole);
    m_interface_picker->setItemData(index, true, RoutedRole);
    if (!route.interface_name.isEmpty())
        m_interface_picker->setItemData(index, QStringLiteral("Réseau routé via %1").arg(route.interface_name),
                                        Qt::ToolTipRole);
}

bool ScanWidget::parseNetwork(const QString &text, QString *address, int *prefix)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const qsizetype slash = trimmed.indexOf(QLatin1Char('/'));
    const QString addressPart = slash < 0 ? trimmed : trimmed.left(slash).trimmed();

    static const QRegularExpression dotted(
        QStringLiteral("\\A([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\z"));
    const QRegularExpressionMatch match = dotted.match(addressPart);
    if (!match.hasMatch())
        return false;
    QStringList octets;
    for (int group = 1; group <= 4; ++group) {
        const int value = match.captured(group).toInt();
        if (value > 255)
            return false;
        octets << QString::number(value);
    }

    int bits = 24;
    if (slash >= 0) {
        static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
        const QString prefixPart = trimmed.mid(slash + 1).trimmed();
        if (!digits.match(prefixPart).hasMatch())
            return false;
        bool ok = false;
        bits = prefixPart.toInt(&ok);
        if (!ok || bits < 8 || bits > 32)
            return false;
    }
    if (address)
        *address = octets.join(QLatin1Char('.'));
    if (prefix)
        *prefix = bits;
    return true;
}

QString ScanWidget::rangeNotice(int mode)
{
    switch (mode) {
    case Scan::TooLarge:
        return QStringLiteral("Plage trop large : seul un /24 est balayé.");
    case Scan::HostMask:
        return QStringLiteral("Masque /32 : le /24 correspondant est balayé à la place.");
    case Scan::UndeterminedMask:
        return QStringLiteral("Masque réseau indéterminé : un /24 est balayé par défaut.");
    default:
        return QString();
    }
}

void ScanWidget::updateScanAvailability()
{
    if (!m_scan_button || m_scanning)
        return;
    const bool custom = m_interface_picker->currentData(CustomNetworkRole).toBool();
    bool usable = false;
    QString notice;
    if (custom) {
        const QString text = m_network_field->text().trimmed();
        usable = parseNetwork(text, nullptr, nullptr);
        if (!usable && !text.isEmpty())
            notice = QStringLiteral("Réseau invalide. Format attendu : 192.168.0.0/24");
        else if (!usable && m_no_interface)
            notice = QStringLiteral("Aucune interface IPv4 détectée. Saisissez le réseau à balayer.");
    } else {
        usable = !m_interface_picker->currentData(AddressRole).toString().isEmpty();
        if (!usable)
            notice = QStringLiteral(
                "Aucune interface IPv4 détectée. Choisissez « Autre réseau… » pour saisir la plage.");
    }
    if (m_notice_label) {
        m_notice_label->setText(notice);
        m_notice_label->setVisible(!notice.isEmpty());
    }
    m_scan_button->setEnabled(usable);
}

void ScanWidget::onInterfaceChanged()
{
    if (m_scanning)
        return;
    m_network_field->setVisible(m_interface_picker->currentData(CustomNetworkRole).toBool());
    resetResults();
    if (m_notice_label)
        m_notice_label->hide();
    updateResultsVisibility();
    updateScanAvailability();
}
