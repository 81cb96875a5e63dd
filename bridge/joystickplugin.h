#pragma once

#include "wzjoystick.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;


// The page's holder of one joystick bridge widget. Built by the page bridge
// for a web view when a "joystick_control" or "external_keypad" message needs
// it; it keeps the page's joystick settings, hands them to the widget, starts
// it and passes every message of the widget on unchanged (send_mesg). Building
// it opens the joysticks present at that moment. When it is deleted while the
// camera moves, the widget sends its stop first and deletes itself once that
// request has finished. GUI thread only.
class JoystickPlugin : public QObject
{
    Q_OBJECT
public:
    // view: the web view; when it is a PageHost, its overlay registry tells
    // whether one of the page's overlay windows is active.
    explicit JoystickPlugin(QWidget *view, QObject *parent = nullptr);
    ~JoystickPlugin() override;

    WZJoystick *bridge() const { return joystick; }

    void set_event_url(QString url);
    void set_sensibility(double value);
    void set_deadzone(double value);
    void set_native_ptz_params(QString type, QString proto, QString ip, QString port, QString user,
                               double pan_tilt_ratio, double zoom_ratio, QString password, QString channel);
    void start();

signals:
    void send_mesg(QJsonObject message);

public slots:
    void recv_mesg_from_joystick(QJsonObject message);

private:
    QString event_url;
    QString ptz_type;
    QString proto;
    QString ip;
    QString port;
    QString user;
    QString password;
    QPointer<WZJoystick> joystick;
    QPointer<QWidget> view;
    double sensibility = 0;
    double deadzone = 0;
    double pan_tilt_ratio = 0;
    double zoom_ratio = 0;
    QString channel;
};
