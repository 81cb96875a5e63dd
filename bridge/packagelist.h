#pragma once

#include "pagedialogs.h"

#include <QString>

// The player packages a recorder offers beside its recordings, for the export
// options dialog: zip and dmg packages of the recorder's application list,
// else (probe only) of the update server's online list. Both run on a pool
// thread, make their own updater there and wait in that thread for its
// answers; they touch nothing else, and a failure only gives the empty list.
class PackageList
{
public:
    static constexpr int loader_timeout_ms = 8000;
    static constexpr int probe_timeout_ms = 15000;

    // base: the server base URL (scheme://host:port).
    static PageDialogs::Packages load(const QString &base);
    static PageDialogs::Packages probe(const QString &base, const PageDialogs::CancelFlag &cancelled);

    static PageDialogs::PackageLoader loader(const QString &base);
    static PageDialogs::PackageProbe fallback_probe(const QString &base);
};
