#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Reads the header lines of an HTTP answer one at a time and keeps its content
// type and date (lower-cased). Complete once a line held "200" and both values
// were seen. The tests are substring tests on the whole line.
class Http_header_parser : public QObject
{
    Q_OBJECT
public:
    Http_header_parser() = default;

    void parseHeaderData(const QByteArray &line);

    QString content_type() const { return m_content_type; }
    QString date() const { return m_date; }
    bool is_complete() const { return m_complete; }

private:
    QString m_content_type;
    QString m_date;
    bool m_status_seen = false;
    bool m_complete = false;
};
