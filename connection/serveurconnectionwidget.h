/*
 * Declares an input widget that announces the chosen server by signal instead of returning it. The
 * trigger() overloads differ in whether they carry params and the VPN domain with app protection,
 * so a connect() by member pointer has to pick one with qOverload.
 */
#pragma once

#include <QWidget>

class Connect;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The one-line form of the start page where the user types a server address
// and a port; hands a checked server to the start page with trigger().
class ServeurConnectionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ServeurConnectionWidget(QWidget *parent = nullptr);
    ~ServeurConnectionWidget() override;

    void setFrameGeometry(int x, int y, int width, int height);
    void showError(QString text);
    void showInfo(QString text);
    void clearMessage();
    // The child pointers start out null, so this returns null until m_paramsLine has been
    // assigned.
    QLineEdit *getParamsLine() const { return m_paramsLine; }

    Connect *driver() const { return m_connect; }

signals:
    void trigger(QString url_server, QString url_connection, bool is_vpn);
    void trigger(QString url_server, QString url_connection, QString params, bool is_vpn);
    void trigger(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain, bool app_protection);
    void trigger(QString url_server, QString url_connection, QString params, bool is_vpn, QString vpn_domain,
                 bool app_protection);
    void beginConnect();
    void stopConnect();

public slots:
    void connection();
    // Called with three arguments, this takes an empty VPN domain and app_protection false. A new
    // parameter has to go after these two, with a default, to keep such calls compiling.
    void serverWidget(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain = QString(),
                      bool app_protection = false);
    void errorDisplay();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void start(const QString &address, const QString &port);

    QFrame *m_frame = nullptr;
    QPushButton *m_button = nullptr;
    QLabel *m_error = nullptr;
    QLineEdit *m_server = nullptr;
    QLabel *m_colon = nullptr;
    QLineEdit *m_port = nullptr;
    QLabel *m_icon = nullptr;
    QLineEdit *m_paramsLine = nullptr;
    Connect *m_connect = nullptr;
};
