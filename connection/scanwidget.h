#pragma once

#include "scan.h"
#include "scaninterface.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class DropDownComboBox;
class QHostInfo;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
struct RouteEntry;

// The side panel that finds servers: pick a network, scan it, choose a server.
class ScanWidget : public QWidget
{
    Q_OBJECT
public:
    enum ItemRole {
        AddressRole = Qt::UserRole,
        PrefixRole = Qt::UserRole + 1,
        CustomNetworkRole = Qt::UserRole + 2,
        RoutedRole = Qt::UserRole + 3,
    };

    explicit ScanWidget(QWidget *parent = nullptr);
    ~ScanWidget() override;

    // A typed network "a.b.c.d" or "a.b.c.d/p" (p from 8 to 32, 24 by default).
    static bool parseNetwork(const QString &text, QString *address, int *prefix);
    static QString rangeNotice(int mode);

    Scan *current_scan() const { return m_scan; }

    // Seams for tests: the interfaces offered, and the reverse lookup of a found host.
    using InterfaceSource = std::function<QList<ScanInterface>()>;
    using LookupHandler = std::function<void(const QHostInfo &)>;
    using HostLookup = std::function<int(const QString &address, QObject *context, LookupHandler handler)>;
    static void set_interface_source(InterfaceSource source);
    static void set_host_lookup(HostLookup lookup);

signals:
    void emit_ip(QString ip, QString port);
    void emit_close();

public slots:
    void onInterfaceChanged();
    void updateScanAvailability();
    void doScan();
    void insertRow(QString ip, QString port);
    void onScanRange(int hostCount, Scan::RangeMode mode);
    void onProgress(int current, int total, QString ip);
    void scanFinished();
    void close_widget();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void populateInterfaces();
    void addRouteItem(const RouteEntry &route, bool indent);
    QPushButton *makeButton(const QString &text);
    void buildResultList();
    void startScan();
    void stopScan();
    void updateStatusText();
    QWidget *makeResultRow(const QString &ip, QLabel **nameLabel, QLabel **addressLabel);
    void startReverseLookup(const QString &ip, QLabel *nameLabel, QLabel *addressLabel);
    void abortLookups();
    void updateResultsVisibility();
    void connectSelected();
    void resetResults();

    QPushButton *m_scan_button = nullptr;
    QPushButton *m_connect_button = nullptr;
    QListWidget *m_result_list = nullptr;
    QLabel *m_notice_label = nullptr;
    QWidget *m_empty_panel = nullptr;
    QLabel *m_hint_label = nullptr;
    QProgressBar *m_progress_bar = nullptr;
    DropDownComboBox *m_interface_picker = nullptr;
    QLineEdit *m_network_field = nullptr;
    QPointer<Scan> m_scan;
    QList<int> m_lookups;
    bool m_scanning = false;
    bool m_cancelled = false;
    bool m_scanned = false;
    bool m_no_interface = false;
    int m_range_mode = Scan::Exact;
    int m_found = 0;
    QString m_current_address;
};
