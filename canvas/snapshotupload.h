#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <functional>

class QNetworkAccessManager;

// The upload of a view's snapshots: a JPEG in a multipart form with the form
// fields of the upload address's query and the session cookie, posted only to
// an address the view trusts with its session. The network access object is
// the program's; without one nothing is sent.
class SnapshotUpload
{
public:
    // Whether an address ("scheme://host:port/path") may receive the view's session.
    using Trusted = std::function<bool(const QString &address)>;

    explicit SnapshotUpload(Trusted trusted);

    static void set_network_access(std::function<QNetworkAccessManager *()> provider);
    // The label of a snapshot: the overlay text and the time, the time alone
    // (`timestamp_only`) when there is no overlay text.
    static QString label(const QString &overlay_text, const QString &timestamp, bool *timestamp_only);
    // The form fields of an upload address's query. A full-size snapshot keeps
    // the text between the first and second "=" of each part; the view's own
    // takes everything after the first "=" and skips parts without a name.
    // Each field is logged after `step`; the logger masks the values of the
    // fields with secret names, the session id among them.
    static QHash<QString, QString> form_fields(const QString &query, bool full, const QString &step);

    // Sends `image` to `upload_uri` with the session; nothing without both.
    void send(const QImage &image, const QString &session_id, const QString &upload_uri, bool full) const;
    static void post(QImage image, QHash<QString, QString> parameters, const QString &upload_url,
                     const QString &session_id);

private:
    Trusted trusted;
};
