#pragma once

#include "bandeaucamera.h"
#include "bandeauzone.h"

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPoint>
#include <QString>

#include <functional>

class BandeauConfigController;
class QNetworkAccessManager;
class QNetworkReply;
class QQmlEngine;
class QQuickWidget;

// The banner configuration dialog: frameless and application-modal, it asks
// the server for its cameras and zones, and once both answers are in shows
// the mosaic editor scene over a BandeauConfigController. It shows itself;
// a failed camera answer or a scene that does not load tells the user and
// rejects. closed() follows every end.
class BandeauConfig : public QDialog
{
    Q_OBJECT
public:
    BandeauConfig(QString token, QString user_login, QString base_url, QWidget *parent);
    ~BandeauConfig() override;

    BandeauConfigController *controller() const { return m_controller; }
    QQuickWidget *quickWidget() const { return m_quick; }

    // Who shows the two message boxes (warning, critical); none: a QMessageBox
    // over the creator's window, left open while the dialog closes.
    using MessageBox = std::function<void(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                          const QString &text)>;
    static void set_message_box(MessageBox box);

signals:
    void closed();
    void uiReady();

public slots:
    void get_response(QNetworkReply *reply);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void send_request(const QString &path);
    void build_interface();
    void fit_to_screen();
    void tell(QMessageBox::Icon icon, const QString &title, const QString &text);

    QString m_token;
    QString m_userLogin;
    QString m_baseUrl;
    QNetworkAccessManager *m_manager = nullptr;
    QQmlEngine *m_engine = nullptr;
    QList<BandeauCamera> m_cameras;
    QList<BandeauZone> m_zones;
    bool m_camerasReceived = false;
    bool m_zonesReceived = false;
    bool m_interfaceBuilt = false;
    QQuickWidget *m_quick = nullptr;
    BandeauConfigController *m_controller = nullptr;
    QPoint m_dragOffset;
};
