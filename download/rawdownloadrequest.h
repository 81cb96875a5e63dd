#pragma once

#include <QString>
#include <QUrl>

// The recorder requests of the raw download and the checks on what their
// replies bring. Every value goes in as one percent-encoded query item, so a
// key, day or file entry never adds a parameter of its own.
class RawDownloadRequest
{
public:
    // vpn: the VPN form, "wzvpndomain=<domain>" before the key.
    RawDownloadRequest(const QString &server_url, const QString &key, bool vpn, const QString &vpn_domain);

    // "/cgi-bin/wzapictrl?key=…&wzctrl=wzdownload&datatype=evideorec"
    QUrl days() const;
    // "…&datatype=evideorecfiles&dataday=<day>"
    QUrl files(const QString &day) const;
    // "/cgi-bin/wzdownload?key=…&idfile=evideorec/<entry>"
    QUrl file(const QString &entry) const;

    // A real calendar day written "yyyy-MM-dd" (the recordings' day rule).
    static bool is_day(const QString &day);
    // A relative entry of non-empty components, none "." or "..", without "\".
    static bool is_safe_entry(const QString &entry);
    // [A-Za-z0-9_.-]+ without a leading dot: safe as a folder name.
    static bool is_safe_system_id(const QString &system_id);
    // folder + "/" + entry, or empty when the entry is refused or the path
    // would leave the folder (links resolved).
    static QString target_path(const QString &folder, const QString &entry);

private:
    QUrl build(const QString &path, const QList<QPair<QString, QString>> &items) const;

    QString m_server_url;
    QString m_key;
    bool m_vpn = false;
    QString m_vpn_domain;
};
