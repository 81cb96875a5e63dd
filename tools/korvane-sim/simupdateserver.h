#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

class KorvaneSim;
struct SimRequest;
struct SimResponse;

// The maker's update server below "/wzapps/": one product directory
// "<first five hex digits of MD5(code)>_<code>/" whose listing names the
// release tracks (an HTML directory index, or an object-store listing of
// <Key> entries), and under it "<track>/<channel>/index.json",
// "<track>/upgrade.json", "<track>/CHANGELOG.md" and the packages
// "packages/<name>". Everything not set answers 404. Thread-safe.
class SimUpdateServer
{
public:
    enum class ListingForm { Html, ObjectStore };

    explicit SimUpdateServer(const QString &code);

    // "/wzapps/<prefix>_<code>/"
    QString directory() const;
    static QString directoryOf(const QString &code);

    void install(KorvaneSim &sim);

    void setListingForm(ListingForm form);
    void setTracks(const QStringList &tracks);
    // A raw listing body (wins over the tracks); status 0: the tracks' listing.
    void setListingBody(const QByteArray &body, int status = 200);
    void setIndex(const QString &track, const QString &channel, const QByteArray &body, int status = 200);
    void setMarker(const QString &track, const QByteArray &body);
    void setChangelog(const QString &track, const QByteArray &markdown);
    void setPackage(const QString &name, const QByteArray &bytes);
    // Paths below the product directory, e.g. "packages/lumora.deb".
    static QString packagePath(const QString &name) { return QStringLiteral("packages/") + name; }

    // Every path asked, below the product directory, in order.
    QStringList requests() const;
    void reset();

    SimResponse handle(const SimRequest &request);

private:
    struct Body
    {
        QByteArray bytes;
        int status = 200;
        QByteArray type;
    };

    QByteArray listing() const;

    const QString m_code;
    mutable QMutex m_mutex;
    ListingForm m_form = ListingForm::Html;
    QStringList m_tracks;
    QByteArray m_listingBody;
    int m_listingStatus = 0;
    QHash<QString, Body> m_files;  // by path below the directory
    QStringList m_requests;
};
