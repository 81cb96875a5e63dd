#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class KorvaneSim;

// The recorder's raw recordings, day by day:
//   GET /cgi-bin/wzapictrl?key=…&wzctrl=wzdownload&datatype=evideorec
//       {"status", "system_id", "video_data": [{"day", "size"}]}, size in KiB as text
//   GET /cgi-bin/wzapictrl?…&datatype=evideorecfiles&dataday=<day>
//       {"files": [<entry>, …]}
//   GET /cgi-bin/wzdownload?key=…&idfile=evideorec/<entry>
//       the entry's bytes; 404 for an unknown entry or a wrong key
// Other wzdownload requests go on to the unit installed before (SimDownloads),
// so install this one after it. A file's behaviour ("rate=N", "stall=N",
// "close=N", "status=N") is set per entry.
class SimRawDownloads
{
public:
    explicit SimRawDownloads(KorvaneSim &sim);

    void setKey(const QString &key);
    void setStatus(const QString &status);
    void setSystemId(const QString &systemId);
    // A day and its entries, in order; the day's size is their total in KiB
    // unless set with setDaySize.
    void addFile(const QString &day, const QString &entry, const QByteArray &content);
    void addDay(const QString &day);
    void setDaySize(const QString &day, const QString &size);
    // Entries listed for a day without content (refused or missing files).
    void addListedEntry(const QString &day, const QString &entry);
    void setBehaviour(const QString &entry, const QString &query);
    // Replies as given, in place of the built ones (hostile or odd replies).
    void setDaysReply(const QByteArray &body);
    void setFilesReply(const QString &day, const QByteArray &body);

    QByteArray file(const QString &entry) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
