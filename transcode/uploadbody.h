#pragma once

#include <QByteArray>
#include <QIODevice>

#include <functional>

// A request body held in memory that runs a step once, just before its first
// byte is handed to the network: the network layer asks for the body only
// once the connection to the server stands, so what the step records holds
// from the moment the bytes can reach the server. A step that answers false
// keeps every byte back: the body reads as an error.
class UploadBody : public QIODevice
{
public:
    UploadBody(const QByteArray &data, std::function<bool()> before_first_byte, QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char *out, qint64 max) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    std::function<bool()> m_before_first_byte;
    bool m_refused = false;
};
