#pragma once

#include <QObject>
#include <QString>

// Base of the camera PTZ drivers. A driver turns one gesture of a view into its
// vendor's request, queues it on its own job thread and answers through its two
// signals. The base itself sends nothing: it holds the driver's name and its
// enabled and connected flags.
class NativePTZInterface : public QObject
{
    Q_OBJECT
public:
    explicit NativePTZInterface(QObject *parent = nullptr);
    ~NativePTZInterface() override;

    QString driverName() const { return driver_name; }
    bool isEnabled() const { return enabled; }
    bool isConnected() const { return connected; }
    void setConnected(bool value) { connected = value; }

    virtual int do_PTZ(QString command, bool zoom_only, int picture_width, int picture_height,
                       int channel, float x, float y, float z, int area_width, int area_height);
    virtual QString capabilities();

    // The vendor driver for a lower-case type ("axis", "hik", "hanwha", "onvif"),
    // without parent; null while no driver of that type is built into the program.
    static NativePTZInterface *make_driver(const QString &type, const QString &scheme, const QString &host,
                                           const QString &port, const QString &user, const QString &password,
                                           const QString &pantilt_speed, const QString &zoom_speed,
                                           const QString &channel);

signals:
    void send_request_finished(int code);
    void status_message(int status, QString command, QString fault, QString driver);

protected:
    void set_driver_name(const QString &name) { driver_name = name; }

private:
    QString driver_name;
    bool enabled = true;
    bool connected = true;
};
