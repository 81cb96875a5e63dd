#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class KorvaneSim;

// The recorder's recording downloads: files served under "/wzdownload/<name>"
// and the archive request ("/cgi-bin/wzapictrl", wzctrl=wzdownload) that lists
// them. Query items of a file's address pick the behaviour:
//   digest=1        a "Content-Digest: sha-256=<hex>" header (also on
//                   "Want-Content-Digest"); digest=colons wraps the value in
//                   colons, digest=sha512 names another algorithm, digest=upper
//                   sends it in upper case; file_hash=1 asks for it too
//   length=none     no Content-Length: the body ends with the connection
//   type=<text>     the Content-Type (default application/octet-stream);
//                   type=none sends none
//   status=N        the status (the body stays the file's)
//   error=html500|html|json|text|errorline|404   an error answer in place of the file
//   rate=N          at most N bytes a second
//   stall=N         N bytes, then silence with the connection open
//   close=N         N bytes, then the connection closes
// At install two recordings and a ".wztar" archive holding both (by their
// names: it unpacks in its own time folder) are made and served.
class SimDownloads
{
public:
    explicit SimDownloads(KorvaneSim &sim);

    void addFile(const QString &name, const QByteArray &content);
    void removeFile(const QString &name);
    QByteArray file(const QString &name) const;
    QStringList names() const;
    // Appended to every "download_uri" of the archive reply (e.g. "rate=200000").
    void setUriQuery(const QString &query);
    // From now on every file answer sends this many bytes, then silence with the
    // connection open (as "stall=N", whatever the address); -1 ends it. Unlike a
    // query item, it is not kept in the addresses a client saved.
    void setHoldAfter(qint64 bytes);

    // A POSIX tar (ustar) of the given entries.
    static QByteArray tar(const QList<QPair<QString, QByteArray>> &entries);
    static QString defaultArchiveName() { return QStringLiteral("1_20240305_143000.wztar"); }

    struct State;

private:
    std::shared_ptr<State> m_state;
};
