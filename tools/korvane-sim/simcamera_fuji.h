#pragma once

#include "simcamerapersonality.h"

#include <QMutex>
#include <QStringList>

struct SimRequest;
struct SimResponse;

// A Fuji camera's lens control: GET /xaccma.cgi?cmd="<name>"&arg="<value>",
// the double quotes sent as they are. A query in that form is kept as the
// line "<name> <value>" and answered "OK"; any other query (percent-encoded
// quotes, a missing part) gets 400 "NG".
class SimCameraFuji : public SimCameraPersonality
{
public:
    static QString name_() { return QStringLiteral("fuji"); }
    QString name() const override { return name_(); }
    void install(SimCamera &camera) override;

    QStringList commands() const;

    SimResponse handle(const SimRequest &request);

private:
    mutable QMutex m_mutex;
    QStringList m_commands;
};
