// Replies and transport failures of the ONVIF driver: discovery, the dispatch
// by command name, and what the owner is told.
#include "onvif.h"

#include "domparser.h"
#include "logger.h"
#include "onvif_preset_token.h"
#include "onvif_ptz.h"
#include "onvifreplies.h"
#include "onvifrequests.h"

#include <QTimer>

namespace {

bool containsAnyWord(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words) {
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool mentionsAny(const SoapFault &fault, std::initializer_list<const char *> words)
{
    for (const char *w : words) {
        if (mentions(fault, QLatin1String(w)))
            return true;
    }
    return false;
}

const std::initializer_list<const char *> kAuthWords = {"NotAuthorized", "Unauthorized", "InvalidSecurity",
                                                         "Security", "Authentication", "PasswordDigest"};
const std::initializer_list<const char *> kNotSupportedWords = {"ActionNotSupported", "OperationNotSupported",
                                                                 "NoSuchService"};

bool startsWithCi(const QString &text, const char *prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

QString orNotSupported(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("not supported") : text;
}

} // namespace

QString Onvif::formatFault(const SoapFault &fault)
{
    if (!fault.isFault)
        return QString();
    QString text = fault.reason;
    if (!fault.code.isEmpty())
        text = QStringLiteral("[%1] %2").arg(fault.code, fault.reason);
    if (!fault.detail.isEmpty())
        text += QStringLiteral(" (Detail: %1)").arg(fault.detail);
    return text;
}

QString Onvif::faultText(const QString &response) const
{
    return formatFault(parseSoapFault(response));
}

void Onvif::failDiscovery()
{
    probeStep = 9;
    probing = false;
    initialized = false;
    if (pendingRequest) {
        log(QStringLiteral("[WARN] ONVIF :: discovery failed, pending command dropped :: ")
            + pendingRequest->command);
        pendingRequest.reset();
        pendingPresetAction.clear();
        pendingPresetTokenOrName.clear();
        pendingPresetProfileToken.clear();
    }
}

void Onvif::handle_response(int status, const QString &jobCommand, const QString &response)
{
    const QString cmd = stripProbeTag(jobCommand);
    logVerbose(QStringLiteral("[INFO] ONVIF :: handle_response :: status=%1 cmd=%2").arg(status).arg(cmd));
    logVerbose(response);

    // A gesture taken with nothing sent: the owner has its code already.
    if (status == 0 && response.isEmpty())
        return;

    const bool isPtz = startsWithCi(cmd, "PTZ:");
    const bool discoveryReply = probeTagging && probing;
    QString text = response;

    // A move whose reply will never come still gets its automatic stop and
    // clears the move flags; the owner learns of the failure (never 1 or 2).
    auto failMove = [this]() {
        if (stopPending) {
            stopPending = false;
            QTimer::singleShot(300, this, &Onvif::stop_false_clic);
        }
        zeroMoveWithoutConfig = false;
        if (ptzConfig) {
            ptzConfig->setZeroMoveSent(false);
            ptzConfig->setZoomMoving(false);
            ptzConfig->setFullSpeedZoom(false);
        }
        emit send_request_finished(-1);
    };

    // The move options count as known once an answer was read; a failed
    // transfer has them asked again at the next step.
    if (cmd == QLatin1String("Focus:GetMoveOptions")) {
        if (status < 0)
            focusMoveOptionsRequested = false;
        else
            focusMoveOptionsAnswered = true;
    } else if (startsWithCi(cmd, "Focus:Step:")) {
        focusStepAnswered();
    }

    if (status < 0) {
        if (text.isEmpty()) {
            log(QStringLiteral("[ERROR] ONVIF :: transport error for ") + cmd);
            if (discoveryReply)
                failDiscovery();
            emit status_message(-2, cmd, QStringLiteral("Transport error / timeout"), driver_name);
            if (isPtz)
                failMove();
            return;
        }
        if (!text.trimmed().isEmpty())
            log(QStringLiteral("[ERROR] ONVIF :: transport error for ") + cmd + QStringLiteral(" :: ") + text);
        // The base has reported the failure (-1 and -2 with the error text).
        if (isPtz) {
            failMove();
            return;
        }
        if (startsWithCi(cmd, "Preset:") || startsWithCi(cmd, "Focus:"))
            return;
    } else if (text.isEmpty()) {
        log(QStringLiteral("[ERROR] ONVIF :: empty response for ") + cmd);
        if (discoveryReply) {
            failDiscovery();
            emit status_message(-2, cmd, QStringLiteral("Transport error / timeout"), driver_name);
        }
        return;
    }

    const QString head = text.left(256).trimmed();
    if (head.startsWith(QLatin1String("<!DOCTYPE HTML"), Qt::CaseInsensitive)
        || head.startsWith(QLatin1String("<html"), Qt::CaseInsensitive)) {
        log(QStringLiteral("[ERROR] ONVIF :: non-SOAP/HTML response for ") + cmd);
        log(QStringLiteral("[ERROR] ONVIF :: raw response :: ") + text);
        if (discoveryReply)
            failDiscovery();
        emit status_message(-2, cmd, QStringLiteral("HTTP/HTML error (not ONVIF SOAP)"), driver_name);
        return;
    }

    if (probeTagging && startsWithCi(jobCommand, "Probe:")) {
        const SoapFault fault = parseSoapFault(text);
        if (!fault.isFault) {
            authenticated = true;
        } else if (mentionsAny(fault, kAuthWords)) {
            const QString ft = formatFault(fault);
            log(QStringLiteral("[ERROR] ONVIF :: probe/auth fault on ") + cmd + QStringLiteral(" :: ") + ft);
            authenticated = false;
            failDiscovery();
            emit status_message(-2, QStringLiteral("Auth"), ft, driver_name);
            return;
        } else {
            const QString ft = formatFault(fault);
            const bool notSupported = mentionsAny(fault, kNotSupportedWords) || containsAnyWord(text, kNotSupportedWords);
            if (!(cmd == QLatin1String("GetServices") && notSupported)) {
                log(QStringLiteral("[ERROR] ONVIF :: probe fault on ") + cmd + QStringLiteral(" :: ") + ft);
                authenticated = false;
                failDiscovery();
                emit status_message(-2, cmd, ft, driver_name);
                return;
            }
            logVerbose(QStringLiteral("[WARN] ONVIF :: probe non-fatal fault on ") + cmd
                       + QStringLiteral(" -> allow fallback :: ") + ft);
        }
    }

    if (isPtz) {
        if (stopPending) {
            stopPending = false;
            QTimer::singleShot(300, this, &Onvif::stop_false_clic);
        }
        const SoapFault fault = parseSoapFault(text);
        int code = 1;
        if (zeroMoveWithoutConfig) {
            zeroMoveWithoutConfig = false;
            code = 2;
        }
        if (ptzConfig) {
            if (ptzConfig->zeroMoveSent()) {
                ptzConfig->setZeroMoveSent(false);
                code = 2;
            }
            ptzConfig->setZoomMoving(false);
            ptzConfig->setFullSpeedZoom(false);
        }
        if (fault.isFault) {
            log(QStringLiteral("[ERROR] ONVIF :: PTZ fault on ") + cmd);
            log(QStringLiteral("[ERROR] ONVIF :: PTZ fault message ") + formatFault(fault));
            emit status_message(-2, cmd, QStringLiteral("PTZ command failed"), driver_name);
            code = -1;
        }
        emit send_request_finished(code);
        return;
    }

    if (discoveryReply) {
        discoveryStep(cmd, text);
        return;
    }
    dispatchByName(cmd, text);
}

// The camera's clock is known: a loaded probe cache gives the rest.
void Onvif::readyFromCache()
{
    applyCachedStateAsReady();
    emit status_message(1, QStringLiteral("Init"), capabilities(), driver_name);
    flushPendingRequest();
}

void Onvif::discoveryStep(const QString &cmd, const QString &response)
{
    auto recordProfile = [this]() {
        return ptzConfig && !ptzConfig->profileTokens().isEmpty() ? ptzConfig->profileTokens().first() : QString();
    };

    switch (probeStep) {
    case 1: {
        if (cmd != QLatin1String("GetSystemDateAndTime"))
            return;
        const QString time = parser->getSystemDateAndTime(response);
        if (time.isEmpty()) {
            const QString ft = faultText(response);
            log(QStringLiteral("[ERROR] ONVIF :: GetSystemDateAndTime failed :: ") + ft);
            failDiscovery();
            emit status_message(StatusUnreachable, cmd, orNotSupported(ft), driver_name);
            return;
        }
        log(QStringLiteral("[INFO] ONVIF :: datetime :: ") + time);
        deviceUtcTime = time;
        deviceTimeReceivedAt.start();
        if (cacheLoaded) {
            readyFromCache();
            return;
        }
        probeStep = 2;
        get_onvif_action(QStringLiteral("device_service"), QStringLiteral("GetServices"));
        return;
    }
    case 2:
        if (cmd == QLatin1String("GetServices") || cmd == QLatin1String("GetCapabilities"))
            handleServicesReply(cmd, response, true);
        return;
    case 3:
        if (cmd == QLatin1String("GetProfiles"))
            handleProfilesReply(cmd, response, true);
        return;
    case 4: {
        if (cmd != QLatin1String("GetVideoSources"))
            return;
        parseAndStoreVideoSourceToken(response);
        if (!hasVideoSourceToken())
            log(QStringLiteral("[WARN] ONVIF :: unable to resolve VideoSourceToken after GetVideoSources"));
        if (!firstNodeToken().isEmpty()) {
            nextDiscoveryRequest(5, QStringLiteral("GetNodes"), firstNodeToken());
        } else if (!recordProfile().isEmpty()) {
            nextDiscoveryRequest(6, QStringLiteral("GetPresets"), recordProfile());
        } else {
            log(QStringLiteral("[ERROR] ONVIF :: VideoSources step: no profiles available after GetProfiles"));
            failDiscovery();
            emit status_message(-1, QStringLiteral("GetProfiles"),
                                QStringLiteral("No profiles available after VideoSources resolution"), driver_name);
        }
        return;
    }
    case 5: {
        if (cmd != QLatin1String("GetNodes"))
            return;
        ptzConfig = parser->getNodes(response);
        if (!recordProfile().isEmpty()) {
            nextDiscoveryRequest(6, QStringLiteral("GetPresets"), recordProfile());
        } else {
            const QString ft = faultText(response);
            log(QStringLiteral("[ERROR] ONVIF :: GetNodes error :: ") + ft);
            failDiscovery();
            emit status_message(0, cmd, orNotSupported(ft), driver_name);
        }
        return;
    }
    case 6:
        if (cmd == QLatin1String("GetPresets"))
            handlePresetsReply(cmd, response, true);
        return;
    case 7:
        if (cmd != QLatin1String("GetStatus"))
            return;
        ptzConfig = parser->getStatus(response);
        profilesReady = true;
        ptzReady = true;
        initialized = true;
        probing = false;
        probeStep = 8;
        emit status_message(1, QStringLiteral("Init"), capabilities(), driver_name);
        flushPendingRequest();
        return;
    default:
        return;
    }
}

// The next request of the chain; one that cannot be sent (its service is not
// advertised, its address is unusable) ends discovery, whose refusal the
// sender has reported, instead of leaving it waiting for a reply.
void Onvif::nextDiscoveryRequest(int step, const QString &command, const QString &token)
{
    probeStep = step;
    if (!action(command, token)) {
        log(QStringLiteral("[ERROR] ONVIF :: discovery stopped: ") + command + QStringLiteral(" not sent"));
        failDiscovery();
    }
}

void Onvif::handleServicesReply(const QString &cmd, const QString &response, bool inDiscovery)
{
    if (cmd == QLatin1String("GetCapabilities")) {
        services = parser->getCapabilities(response);
        services.insert(OnvifRequests::deviceNs, deviceServiceUrl());
    } else {
        services = parser->getServices(response);
        if (services.isEmpty()) {
            if (inDiscovery)
                log(QStringLiteral("[ERROR] ONVIF :: GetServices full response :: ") + response);
            if (response.contains(QLatin1String("ter:ActionNotSupported"))
                || response.contains(QLatin1String("ter:NoSuchService"))) {
                get_onvif_action(QStringLiteral("device_service"), QStringLiteral("GetCapabilities"));
                return;
            }
            reportReplyError(cmd, QStringLiteral("GetServices"), response, inDiscovery);
            return;
        }
    }
    mediaFlavor = detectMediaFlavor();
    if (mediaFlavor == 0) {
        if (inDiscovery) {
            log(QStringLiteral("[ERROR] ONVIF :: no media service found after ") + cmd);
            failDiscovery();
        }
        emit status_message(-1, cmd, QStringLiteral("No Media1/Media2 service found"), driver_name);
        return;
    }
    if (inDiscovery)
        media1FallbackDone = false;
    else if (cmd == QLatin1String("GetCapabilities"))
        log(QStringLiteral("[INFO] ONVIF :: media service selected :: ") + mediaFlavorName());
    requestProfiles();
}

// A reply without what it was asked for: during discovery it ends discovery
// with the camera's fault, afterwards the request is only not supported.
void Onvif::reportReplyError(const QString &cmd, const QString &request, const QString &response, bool inDiscovery)
{
    const QString ft = faultText(response);
    log(QStringLiteral("[ERROR] ONVIF :: ") + request + QStringLiteral(" error :: ") + ft);
    if (inDiscovery) {
        failDiscovery();
        emit status_message(-1, cmd, orNotSupported(ft), driver_name);
    } else {
        emit status_message(-1, cmd, QStringLiteral("not supported"), driver_name);
    }
}

void Onvif::handleProfilesReply(const QString &cmd, const QString &response, bool inDiscovery)
{
    ptzConfig = parser->getProfiles(response);
    const QStringList profiles = ptzConfig->profileTokens();
    if (profiles.isEmpty()) {
        if (shouldFallbackToMedia1(response) && !media1FallbackDone) {
            media1FallbackDone = true;
            mediaFlavor = 1;
            log(QStringLiteral("[WARN] ONVIF :: Media2 GetProfiles failed -> fallback to Media1"));
            requestProfiles();
            return;
        }
        reportReplyError(cmd, QStringLiteral("GetProfiles"), response, inDiscovery);
        return;
    }
    profilesReady = true;

    if (inDiscovery && !hasVideoSourceToken()) {
        // A Media1 address that cannot be used sends nothing: discovery goes on
        // without the video source rather than waiting for a reply.
        if (hasMedia1Service() && requestVideoSourcesIfNeeded()) {
            probeStep = 4;
            return;
        }
        logVerbose(QStringLiteral("[WARN] ONVIF :: no VideoSourceToken resolved and no Media1 service available"));
    }

    const QString node = firstNodeToken();
    if (!node.isEmpty()) {
        if (inDiscovery)
            nextDiscoveryRequest(5, QStringLiteral("GetNodes"), node);
        else
            action(QStringLiteral("GetNodes"), node);
        return;
    }
    if (mediaFlavor != 2) {
        if (inDiscovery) {
            log(QStringLiteral("[ERROR] ONVIF :: no node token in profiles"));
            failDiscovery();
            emit status_message(-1, QStringLiteral("GetNodes"), QStringLiteral("No node token"), driver_name);
        } else {
            emit status_message(-1, QStringLiteral("GetNodes"), QStringLiteral("not supported"), driver_name);
        }
        return;
    }
    if (!hasPtzService()) {
        log(QStringLiteral("[WARN] ONVIF :: Media2 profiles found but PTZ service not advertised -> marking "
                           "device as initialized without PTZ"));
        profilesReady = true;
        ptzReady = false;
        initialized = true;
        if (inDiscovery) {
            probing = false;
            probeStep = 8;
        }
        emit status_message(1, QStringLiteral("Init"), capabilities(), driver_name);
        flushPendingRequest();
        return;
    }
    log(QStringLiteral("[WARN] ONVIF :: no node token in Media2 GetProfiles -> skipping GetNodes and continuing "
                       "with presets/status"));
    if (inDiscovery)
        nextDiscoveryRequest(6, QStringLiteral("GetPresets"), profiles.first());
    else
        action(QStringLiteral("GetPresets"), profiles.first());
}

void Onvif::handlePresetsReply(const QString &cmd, const QString &response, bool inDiscovery)
{
    if (listPresetsRequested && !inDiscovery) {
        answerPresetList(response);
        return;
    }
    ptzConfig = parser->getPresets(response);
    const QStringList profiles = ptzConfig->profileTokens();
    if (!profiles.isEmpty()) {
        if (inDiscovery)
            nextDiscoveryRequest(7, QStringLiteral("GetStatus"), profiles.first());
        else
            action(QStringLiteral("GetStatus"), profiles.first());
        return;
    }
    const QString ft = faultText(response);
    log(QStringLiteral("[ERROR] ONVIF :: GetPresets error :: ") + ft);
    if (inDiscovery)
        failDiscovery();
    emit status_message(0, cmd, inDiscovery ? orNotSupported(ft) : QStringLiteral("not supported"), driver_name);
}

// The answer to a ListPresets: the camera's presets as they are now (a preset
// removed on the camera is gone from the list); a fault is no list.
void Onvif::answerPresetList(const QString &response)
{
    const QString tag = presetListTag;
    listPresetsRequested = false;
    presetListTag.clear();
    const SoapFault fault = parseSoapFault(response);
    if (fault.isFault) {
        const QString ft = formatFault(fault);
        log(QStringLiteral("[ERROR] ONVIF :: ListPresets fault :: ") + ft);
        emit status_message(-1, QStringLiteral("ListPresets"), ft, driver_name);
        return;
    }
    parser->ptzRecord()->clearPresets();
    // A driver working from a probe cache keeps no node record of its own.
    Onvif_ptz *record = parser->getPresets(response);
    if (ptzConfig)
        ptzConfig = record;
    QList<NativePTZInterface::PresetInfo> list;
    for (const Onvif_preset_token *preset : record->presets())
        list.append({preset->token(), preset->name(), QString()});
    QString profile = tag;
    if (profile.isEmpty())
        profile = !record->profileTokens().isEmpty() ? record->profileTokens().first() : cachedProfileToken;
    emit presetsListed(list, profile);
}

void Onvif::dispatchByName(const QString &cmd, const QString &response)
{
    lastCommand = cmd;
    if (cmd == QLatin1String("GetSystemDateAndTime")) {
        const QString time = parser->getSystemDateAndTime(response);
        if (time.isEmpty()) {
            log(QStringLiteral("[ERROR] ONVIF :: GetSystemDateAndTime failed :: ") + faultText(response));
            emit status_message(StatusUnreachable, cmd, QStringLiteral("not supported"), driver_name);
            return;
        }
        log(QStringLiteral("[INFO] ONVIF :: datetime :: ") + time);
        deviceUtcTime = time;
        deviceTimeReceivedAt.start();
        if (cacheLoaded && !initialized) {
            readyFromCache();
            return;
        }
        get_onvif_action(QStringLiteral("device_service"), QStringLiteral("GetServices"));
        return;
    }
    if (cmd == QLatin1String("GetCapabilities") || cmd == QLatin1String("GetServices")) {
        handleServicesReply(cmd, response, false);
        return;
    }
    if (cmd == QLatin1String("GetProfiles")) {
        handleProfilesReply(cmd, response, false);
        return;
    }
    if (cmd == QLatin1String("GetVideoEncoderConfiguration")) {
        const QString profile = ptzConfig && !ptzConfig->profileTokens().isEmpty() ? ptzConfig->profileTokens().first()
                                                                                    : QString();
        if (!profile.isEmpty())
            action(QStringLiteral("GetVideoEncoderConfigurationOptions"), parser->encoderTokenMap().value(profile));
        return;
    }
    if (cmd == QLatin1String("GetNodes")) {
        ptzConfig = parser->getNodes(response);
        if (!ptzConfig->profileTokens().isEmpty()) {
            action(QStringLiteral("GetPresets"), ptzConfig->profileTokens().first());
        } else {
            log(QStringLiteral("[ERROR] ONVIF :: GetNodes error :: ") + faultText(response));
            emit status_message(0, cmd, QStringLiteral("not supported"), driver_name);
        }
        return;
    }
    if (cmd == QLatin1String("GetPresets")) {
        handlePresetsReply(cmd, response, false);
        return;
    }
    if (cmd == QLatin1String("GetStatus")) {
        ptzConfig = parser->getStatus(response);
        profilesReady = true;
        ptzReady = true;
        initialized = true;
        emit status_message(1, QStringLiteral("GetStatus"), capabilities(), driver_name);
        flushPendingRequest();
        return;
    }
    if (cmd == QLatin1String("Preset:GotoPreset") || cmd == QLatin1String("Preset:SetPreset")
        || cmd == QLatin1String("Preset:RemovePreset")) {
        const SoapFault fault = parseSoapFault(response);
        if (fault.isFault) {
            const QString ft = formatFault(fault);
            log(QStringLiteral("[ERROR] ONVIF :: preset fault on ") + cmd + QStringLiteral(" :: ") + ft);
            emit status_message(-1, cmd, ft, driver_name);
        } else {
            logVerbose(QStringLiteral("[INFO] ONVIF :: preset command OK :: ") + cmd);
            emit status_message(1, cmd, QString(), driver_name);
        }
        return;
    }

    if (startsWithCi(cmd, "Focus:")) {
        // A camera without imaging answers with a "not found" page.
        if (response.contains(QLatin1String("404 Not Found"), Qt::CaseInsensitive)) {
            log(QStringLiteral("[ERROR] ONVIF :: Focus HTTP 404 error :: ") + cmd);
            log(QStringLiteral("[ERROR] ONVIF :: raw response :: ") + response);
            if (cmd != QLatin1String("Focus:GetMoveOptions"))
                emit status_message(-1, cmd, QStringLiteral("HTTP error (404 / not ONVIF imaging)"), driver_name);
            return;
        }
    }
    QString label;
    if (startsWithCi(cmd, "Focus:Continuous:"))
        label = QStringLiteral("Focus Continuous");
    else if (startsWithCi(cmd, "Focus:Step:"))
        label = QStringLiteral("Focus Step");
    else if (startsWithCi(cmd, "Focus:SetMode:"))
        label = QStringLiteral("Focus SetMode");
    else if (cmd == QLatin1String("Focus:Stop"))
        label = QStringLiteral("Focus Stop");
    else if (cmd == QLatin1String("Focus:GetMoveOptions")) {
        parseFocusMoveOptions(response);
        return;
    } else if (cmd == QLatin1String("Focus:GetStatus"))
        label = QStringLiteral("Focus GetStatus");

    if (label.isEmpty()) {
        logVerbose(QStringLiteral("[WARN] ONVIF :: unhandled command ") + cmd);
        return;
    }
    const SoapFault fault = parseSoapFault(response);
    if (fault.isFault) {
        const QString ft = formatFault(fault);
        log(QStringLiteral("[ERROR] ONVIF :: ") + label + QStringLiteral(" fault :: ") + ft);
        emit status_message(-1, cmd, ft, driver_name);
        return;
    }
    if (cmd == QLatin1String("Focus:GetStatus"))
        logVerbose(QStringLiteral("[INFO] ONVIF :: Focus GetStatus OK"));
    else
        logVerbose(QStringLiteral("[INFO] ONVIF :: ") + label + QStringLiteral(" OK :: ") + cmd);
    emit status_message(1, cmd, QString(), driver_name);
}

void Onvif::parseFocusMoveOptions(const QString &reply)
{
    const OnvifReplies::FocusRange range = OnvifReplies::focusMoveRange(reply);
    const std::optional<double> &min = range.min;
    const std::optional<double> &max = range.max;
    if (!range.xmlError.isEmpty()) {
        log(QStringLiteral("[WARN] ONVIF :: parseFocusMoveOptions XML error: ") + range.xmlError);
        return;
    }
    if (!min || !max) {
        log(QStringLiteral("[WARN] ONVIF :: GetMoveOptions: Relative/Distance Min/Max not found"));
        return;
    }
    focusDistanceMin = float(*min);
    focusDistanceMax = float(*max);
    focusMoveOptionsKnown = true;
    logVerbose(QStringLiteral("[INFO] ONVIF :: Focus MoveOptions Relative/Distance: min=%1 max=%2")
                   .arg(*min, 0, 'f', 6)
                   .arg(*max, 0, 'f', 6));
}
