// The end of every job of the Axis driver: probe transitions, lens state,
// preset results, error pages, and the replay of the held request.
#include "axisptz.h"
#include "axisreplies.h"
#include "logger.h"

namespace {

bool is(const QString &label, const char *name)
{
    return label.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

void AxisPtz::on_request_finished_ex(int status, QString command, QString response)
{
    // Status 0: a gesture taken without a request; no job has ended.
    if (status == 0)
        return;
    const QString label = stripProbeLabel(command);
    const bool probeAnswer = command.startsWith(QLatin1String("Probe:"), Qt::CaseInsensitive);
    // An answer to one of the two probe requests while the probe is still open.
    const bool openProbe = probeEnabled && probeAnswer && !probeDone
                           && (label == QLatin1String("OpticsGetCapabilities")
                               || label == QLatin1String("PtzQueryPosition"));
    if (verbose)
        logLine(QStringLiteral("[INFO] AXIS :: handle_response :: status=") + QString::number(status)
                + QStringLiteral(" cmd=") + command + QStringLiteral(" resp=") + response);

    if (status < 0 && response.isEmpty()) {
        logLine(QStringLiteral("[ERROR] AXIS :: transport error for ") + label);
        emit status_message(-2, label, QStringLiteral("Transport error"), driverName());
        if (openProbe) {
            if (label == QLatin1String("OpticsGetCapabilities"))
                probePtzCgi();
            else
                concludeWithoutInterface();
        }
        return;
    }

    if (AxisReplies::isHtmlPage(response)) {
        if (AxisReplies::isAuthorisationPage(response)) {
            logLine(QStringLiteral("[ERROR] AXIS :: unauthorized HTML response for ") + label);
            emit status_message(-2, QStringLiteral("Auth"), QStringLiteral("401 Unauthorized"), driverName());
            if (openProbe)
                concludeWithoutInterface();
            else
                flushPendingRequest();
            return;
        }
        if (probeAnswer && is(label, "OpticsGetCapabilities")) {
            logText("[WARN] AXIS :: opticscontrol probe returned HTML/404 -> fallback to ptz.cgi probe");
            probePtzCgi();
            return;
        }
        logLine(QStringLiteral("[ERROR] AXIS :: HTML error response for ") + label);
        emit status_message(-2, label, QStringLiteral("HTTP/HTML error response"), driverName());
        if (openProbe)
            concludeWithoutInterface();
        else
            flushPendingRequest();
        return;
    }

    if (response.isEmpty()) {
        if (is(label, "SetPreset") || is(label, "RemovePreset")) {
            handlePresetAnswer(label, response);
            flushPendingRequest();
        } else if (openProbe) {
            if (label == QLatin1String("OpticsGetCapabilities"))
                probePtzCgi();
            else
                concludeWithoutInterface();
        }
        return;
    }

    if (probeEnabled && probeAnswer
        && (label == QLatin1String("OpticsGetCapabilities") || label == QLatin1String("PtzQueryPosition"))) {
        handleProbeAnswer(status, label, response);
        return;
    }

    if (status != 1) {
        flushPendingRequest();
        return;
    }

    if (label.startsWith(QLatin1String("Optics"), Qt::CaseInsensitive)) {
        handleOpticsAnswer(label, response);
        return;
    }

    if (is(label, "ListPresets") || is(label, "GotoPreset") || is(label, "SetPreset") || is(label, "RemovePreset"))
        handlePresetAnswer(label, response);
    flushPendingRequest();
}

void AxisPtz::handleProbeAnswer(int status, const QString &label, const QString &response)
{
    if (label == QLatin1String("OpticsGetCapabilities")) {
        if (status == 1 && parseOpticsReply(response, nullptr, nullptr)) {
            ready = true;
            probeDone = true;
            opticsSupported = true;
            logText("[INFO] AXIS :: probe :: opticscontrol supported");
            reportCapabilities();
            requestOpticsLimits();
            requestMagnification();
            flushPendingRequest();
        } else {
            probePtzCgi();
        }
        return;
    }
    if (status == 1) {
        if (response.contains(QLatin1String("Error"), Qt::CaseInsensitive) || response.contains(QLatin1String("404"))) {
            logText("[WARN] AXIS :: probe :: ptz.cgi returned error-like text");
        } else {
            ptzCgiSupported = true;
            logText("[INFO] AXIS :: probe :: ptz.cgi supported");
        }
    } else {
        logText("[WARN] AXIS :: probe :: no opticscontrol / no ptz.cgi");
    }
    ready = true;
    probeDone = true;
    reportCapabilities();
    flushPendingRequest();
}

void AxisPtz::handleOpticsAnswer(const QString &label, const QString &response)
{
    QJsonObject data;
    QString error;
    if (!parseOpticsReply(response, &data, &error)) {
        logLine(QStringLiteral("[ERROR] AXIS OPTICS :: ") + label + QStringLiteral(" failed :: ") + error);
        emit status_message(-2, label, QStringLiteral("AXIS optics failed: ") + error, driverName());
        flushPendingRequest();
        return;
    }
    double value = 0;
    if (label == QLatin1String("OpticsGetCapabilities2")) {
        if (AxisReplies::firstOpticsValue(data, QStringLiteral("maxMagnification"), &value)) {
            maxMagnification = value;
            logLine(QStringLiteral("[INFO] AXIS OPTICS :: maxMagnification=") + QString::number(value, 'g', 6));
        }
        flushPendingRequest();
        return;
    }
    if (label == QLatin1String("OpticsGetOptics")) {
        if (AxisReplies::firstOpticsValue(data, QStringLiteral("magnification"), &value)) {
            currentMagnification = clampMagnification(value);
            magnificationKnown = true;
            logLine(QStringLiteral("[INFO] AXIS OPTICS :: current magnification=")
                    + QString::number(currentMagnification, 'g', 6));
        }
        flushPendingRequest();
        return;
    }
    if (label == QLatin1String("OpticsSetMagnification")) {
        requestMagnification();
        return;
    }
    flushPendingRequest();
}

void AxisPtz::handlePresetAnswer(const QString &label, const QString &response)
{
    const QString d = driverName();
    QString error;
    if (AxisReplies::replyErrorText(response, &error)) {
        QString command = label;
        for (const char *name : {"ListPresets", "GotoPreset", "SetPreset", "RemovePreset"}) {
            if (is(label, name))
                command = QLatin1String(name);
        }
        emit status_message(-2, command, error, d);
        return;
    }
    if (is(label, "ListPresets")) {
        QList<NativePTZInterface::PresetInfo> presets;
        for (const auto &entry : AxisReplies::parsePresetList(response))
            presets.append({entry.first, entry.second, QString()});
        emit presetsListed(presets, QString());
        emit status_message(1, QStringLiteral("ListPresets"),
                            QStringLiteral("AXIS presets listed (%1)").arg(presets.size()), d);
    } else if (is(label, "GotoPreset")) {
        emit status_message(1, QStringLiteral("GotoPreset"), QStringLiteral("AXIS preset goto OK"), d);
    } else if (is(label, "SetPreset")) {
        emit status_message(1, QStringLiteral("SetPreset"), QStringLiteral("AXIS preset set OK"), d);
    } else {
        emit status_message(1, QStringLiteral("RemovePreset"), QStringLiteral("AXIS preset remove OK"), d);
    }
}
