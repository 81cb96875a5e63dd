#pragma once

#include <QList>
#include <QNetworkProxy>

#include <optional>

class QUrl;

// The proxy an overlay's stream goes through. Only when the program follows
// the system's proxy configuration: the first entry of the application's
// proxy factory for the stream's address that is not "no proxy". The system's
// own list is only logged. Host and port are logged, nothing else of a proxy.
class OverlayProxyProbe
{
public:
    // The proxy for stream, or none.
    static std::optional<QNetworkProxy> probe(const QUrl &stream);
    // What probe does with the two lists: logs both, returns the choice.
    static std::optional<QNetworkProxy> choose(const QList<QNetworkProxy> &system,
                                               const QList<QNetworkProxy> &best);
};
