/*
 * Drives one camera over ONVIF: it sends SOAP requests for service data, profiles, presets and
 * movement. Construction starts the probe with a clock request, and replies come back through a
 * signal to handle_response. The services table, keyed by namespace, decides which features are
 * reported and which address a command goes to, while mediaFlavor picks between the two media
 * versions. Commands resolve an address, build a request and end in sendSoap, which labels the job
 * in currentCommand before posting it. Once a preset or movement command is sent, userCommandSent
 * ends the tagging of probe requests.
 */
#include "onvif.h"

#include "domparser.h"
#include "logger.h"
#include "onvif_ptz.h"
#include "onvifrequests.h"
#include "onvifserviceurl.h"
#include "onvifsoap.h"

#include <QUrl>

Onvif::Onvif(QString scheme, QString host, QString port, QString user, QString password, QString speedRatio,
             QString zoomSpeedRatio, QString channel, bool probeTagging, bool verbose)
    : NativePTZInterface(std::move(scheme), std::move(host), std::move(port), std::move(user), std::move(password),
                         std::move(speedRatio), std::move(zoomSpeedRatio), std::move(channel), probeTagging,
                         verbose)
{
    // The string parameters were moved into the base class, so the members are read instead; a
    // bare port or user would name the moved-from parameter.
    log(QStringLiteral("[INFO] ONVIF :: CREATE :: ") + ip + QLatin1Char(':') + this->port + QStringLiteral(" / ")
        + this->user);
    driver_name = QStringLiteral("ONVIF");
    this->probeTagging = probeTagging;
    parser = new DomParser();
    // Connected before the first request goes out, so its reply has a handler. The probe state
    // below is also set before sending.
    connect(this, &NativePTZInterface::send_request_finished_ex, this,
            [this](int status, QString command, QString response) { handle_response(status, command, response); });
    probing = true;
    probeStep = 1;
    sendGetSystemDateAndTime();
}

Onvif::~Onvif()
{
    // The signal is cut first, so no reply can reach handle_response once parser is deleted.
    // ptzConfig is only cleared here, not deleted.
    disconnect(this, &NativePTZInterface::send_request_finished_ex, this, nullptr);
    ptzConfig = nullptr;
    delete parser;
    parser = nullptr;
    pendingRequest.reset();
    services.clear();
}

void Onvif::log(const QString &line) const
{
    logLine(line);
}

void Onvif::logVerbose(const QString &line) const
{
    if (verbose)
        logLine(line);
}

// With probe tagging on, finishing initialisation is not enough; authenticated must be set as
// well.
bool Onvif::isReady() const
{
    return initialized && (!probeTagging || authenticated);
}

// ---- capability queries ----

bool Onvif::supportsPtz()
{
    return hasPtzService();
}

bool Onvif::supportsImaging()
{
    return services.contains(OnvifRequests::imaging20Ns) || services.contains(OnvifRequests::imaging10Ns);
}

bool Onvif::supportsFocus()
{
    return supportsImaging();
}

QString Onvif::capabilities()
{
    return hasPtzService() ? QStringLiteral("clic, joystick") : QStringLiteral("no-ptz");
}

void Onvif::stop_false_clic()
{
    do_PTZ(QStringLiteral("STOP_PanTilt_ContinuousMove"), false, -1, -1, channel.toInt(), 0.0f, 0.0f, 0.0f, -1, -1);
}

bool Onvif::hasMedia1Service() const
{
    return services.contains(OnvifRequests::media1Ns);
}

bool Onvif::hasMedia2Service() const
{
    return services.contains(OnvifRequests::media2Ns);
}

bool Onvif::hasPtzService() const
{
    return services.contains(OnvifRequests::ptz20Ns) || services.contains(OnvifRequests::ptz10Ns);
}

// Media2 wins when the device offers both; 0 means neither is in the table.
int Onvif::detectMediaFlavor() const
{
    return hasMedia2Service() ? 2 : hasMedia1Service() ? 1 : 0;
}

QString Onvif::mediaNamespace() const
{
    return mediaFlavor == 1 ? OnvifRequests::media1Ns : mediaFlavor == 2 ? OnvifRequests::media2Ns : QString();
}

QString Onvif::mediaFlavorName() const
{
    return mediaFlavor == 1 ? QStringLiteral("Media1") : mediaFlavor == 2 ? QStringLiteral("Media2")
                                                                          : QStringLiteral("Unknown");
}

QString Onvif::mediaFlavorKey() const
{
    return mediaFlavor == 1 ? QStringLiteral("media1") : mediaFlavor == 2 ? QStringLiteral("media2")
                                                                          : QStringLiteral("unknown");
}

// Reverse of mediaFlavorKey, ignoring case. An unrecognised or empty key gives 0, which makes
// requestProfiles detect the version from the table.
void Onvif::setMediaFlavorFromKey(const QString &key)
{
    mediaFlavor = key.compare(QLatin1String("media2"), Qt::CaseInsensitive) == 0   ? 2
                  : key.compare(QLatin1String("media1"), Qt::CaseInsensitive) == 0 ? 1
                                                                                   : 0;
}

// True only while Media2 is in use and Media1 is on offer, so after a switch to flavor 1 it turns
// false and the fallback cannot loop.
bool Onvif::shouldFallbackToMedia1(const QString &reply) const
{
    return mediaFlavor == 2 && hasMedia1Service() && parseSoapFault(reply).isFault;
}

// ---- service addresses ----

QString Onvif::deviceServiceUrl() const
{
    return OnvifServiceUrl(proto, ip, port).deviceServiceUrl();
}

QString Onvif::buildServiceUrlFromPath(const QString &scheme, const QString &host, const QString &port,
                                       const QString &path) const
{
    return OnvifServiceUrl::buildServiceUrlFromPath(scheme, host, port, path);
}

// Runs more than once on some addresses: requestProfiles normalises one and get_onvif_action does
// so again. It must therefore leave its own output unchanged.
QString Onvif::normalizeServiceUrl(const QString &raw) const
{
    QString from;
    const QString result = OnvifServiceUrl(proto, ip, port).normalizeServiceUrl(raw, &from);
    if (!from.isEmpty())
        logVerbose(QStringLiteral("[INFO] ONVIF :: normalizeServiceUrl :: rewrite %1 -> %2").arg(from, result));
    return result;
}

bool Onvif::shouldRewriteServiceHost(const QUrl &url) const
{
    return OnvifServiceUrl(proto, ip, port).shouldRewriteServiceHost(url);
}

// Prefers the ver20 address. PTZ_action and PTZ_preset_action take an empty result to mean that
// the device has no PTZ service.
QString Onvif::ptzServiceUrl() const
{
    const QString v20 = services.value(OnvifRequests::ptz20Ns);
    return normalizeServiceUrl(!v20.isEmpty() ? v20 : services.value(OnvifRequests::ptz10Ns));
}

QString Onvif::mediaServiceUrl() const
{
    if (mediaFlavor == 0)
        return QString();
    return normalizeServiceUrl(services.value(mediaNamespace()));
}

QString Onvif::imagingServiceUrl() const
{
    QString raw = services.value(OnvifRequests::imaging20Ns);
    if (raw.isEmpty())
        raw = services.value(OnvifRequests::imaging10Ns);
    // Unlike the PTZ and media lookups, this one falls back to a default path, so getting a URL
    // does not prove imaging support; supportsImaging checks the table.
    if (raw.isEmpty())
        raw = QStringLiteral("imaging_service");
    return normalizeServiceUrl(raw);
}

// ---- requests ----

QString Onvif::tagProbe(const QString &name) const
{
    // GetProfiles becomes Probe:GetProfiles until a user command has been sent, after which names
    // stay plain. stripProbeTag undoes this by cutting the six characters of the prefix.
    if (!probeTagging || userCommandSent)
        return name;
    return QStringLiteral("Probe:%1").arg(name);
}

QString Onvif::stripProbeTag(const QString &command)
{
    if (command.startsWith(QLatin1String("Probe:"), Qt::CaseInsensitive))
        return command.mid(6);
    return command;
}

// Uses the device's clock once known, together with the milliseconds since it was received, so the
// security header need not rely on this machine's clock. If the device's time arrived five seconds
// ago, 5000 is passed as elapsed.
QString Onvif::createdStamp() const
{
    if (deviceUtcTime.isEmpty())
        return OnvifSoap::currentCreated();
    const qint64 elapsed = deviceTimeReceivedAt.isValid() ? deviceTimeReceivedAt.elapsed() : 0;
    return OnvifSoap::deviceCreatedTime(deviceUtcTime, elapsed);
}

// Builds the security header anew for each request, so its time stamp is current. The verbose log
// gets the envelope through maskedForLog, because it is built from the user name and password.
void Onvif::sendSoap(const QString &address, const OnvifRequest &request, const QString &jobCommand,
                     const QString &addressLogLine)
{
    const QByteArray header = OnvifSoap::buildSecurityHeader(user, password, createdStamp());
    const QByteArray bytes = OnvifSoap::buildEnvelope(header, request.body);
    if (verbose) {
        logLine(addressLogLine + address);
        logLine(OnvifSoap::maskedForLog(bytes));
    }
    currentCommand = jobCommand;
    postRequest(address, bytes, OnvifSoap::soapContentType(request.action), PtzHeaders());
}

// Takes no login or time stamp, so it can go out first, before the device's clock is known;
// sendSoap would add a security header.
void Onvif::sendGetSystemDateAndTime()
{
    const QString address = buildServiceUrlFromPath(proto, ip, port, QStringLiteral("device_service"));
    const QByteArray bytes = OnvifSoap::systemDateAndTimeRequest();
    logVerbose(QStringLiteral("[INFO] ONVIF :: GetSystemDateAndTime :: url=") + address);
    logVerbose(QString::fromUtf8(bytes));
    currentCommand = tagProbe(QStringLiteral("GetSystemDateAndTime"));
    postRequest(address, bytes,
                OnvifSoap::soapContentType(OnvifRequests::deviceNs + QStringLiteral("/GetSystemDateAndTime")),
                PtzHeaders());
}

void Onvif::get_onvif_action(const QString &serviceAddress, const QString &command)
{
    logVerbose(QStringLiteral("[INFO] ONVIF :: get_onvif_action :: ") + serviceAddress + QStringLiteral(" :: ")
               + command);
    const QString address = normalizeServiceUrl(serviceAddress);
    const OnvifRequest request = OnvifRequests::parameterless(command, mediaFlavor);
    // An unknown command ends here with a log line: lastCommand keeps its value, and no status
    // signal is sent.
    if (!request.valid) {
        log(QStringLiteral("[WARN] ONVIF :: get_onvif_action :: unknown command: ") + command);
        return;
    }
    lastCommand = command;
    sendSoap(address, request, tagProbe(command), QStringLiteral("[INFO] ONVIF :: get_onvif_action :: url="));
}

void Onvif::requestProfiles()
{
    // Detects only when no version is set, so a choice made earlier, for instance from a stored
    // key, is kept.
    if (mediaFlavor == 0)
        mediaFlavor = detectMediaFlavor();
    if (mediaFlavor == 0) {
        log(QStringLiteral("[ERROR] ONVIF :: no media service available (Media1/Media2)"));
        return;
    }
    const QString raw = services.value(mediaNamespace());
    const QString address = mediaServiceUrl();
    logVerbose(QStringLiteral("[INFO] ONVIF :: selected media service = ") + mediaFlavorName());
    logVerbose(QStringLiteral("[INFO] ONVIF :: media service RAW = ") + raw);
    logVerbose(QStringLiteral("[INFO] ONVIF :: media service URL = ") + address);
    probeStep = 3;
    get_onvif_action(address, QStringLiteral("GetProfiles"));
}

// Sends a token-based query and returns true once it is handed over, which says nothing about the
// camera's answer. Unknown commands and encoder queries outside Media1 return false with just a
// log line; address failures also emit a status.
bool Onvif::action(const QString &command, const QString &token)
{
    logVerbose(QStringLiteral("[INFO] ONVIF :: action :: ") + command + QStringLiteral(" : ") + token);
    lastCommand = command;
    QString address;
    if (command == QLatin1String("GetNodes") || command == QLatin1String("GetPresets")
        || command == QLatin1String("GetStatus")) {
        address = ptzServiceUrl();
    } else if (command == QLatin1String("GetVideoEncoderConfiguration")
               || command == QLatin1String("GetVideoEncoderConfigurationOptions")) {
        if (mediaFlavor != 1) {
            log(QStringLiteral("[WARN] ONVIF :: %1 is currently Media1-only in this phase").arg(command));
            return false;
        }
        address = services.value(OnvifRequests::media1Ns);
    } else {
        log(QStringLiteral("[WARN] ONVIF :: action :: unknown command: ") + command);
        return false;
    }
    const OnvifRequest request = OnvifRequests::withToken(command, token);

    // No reply will arrive for a refused GetPresets, so the pending listing is cancelled here,
    // along with the -2 status for listeners.
    auto refuse = [&](const QString &line, const QString &fault) {
        log(line + command);
        if (command == QLatin1String("GetPresets")) {
            listPresetsRequested = false;
            presetListTag.clear();
        }
        emit status_message(-2, command, fault, driver_name);
    };
    address = address.trimmed();
    if (address.isEmpty()) {
        refuse(QStringLiteral("[ERROR] ONVIF :: action :: no service URL resolved for "),
               QStringLiteral("Required ONVIF service not advertised by device"));
        return false;
    }
    address = normalizeServiceUrl(address);
    if (address.isEmpty()) {
        refuse(QStringLiteral("[ERROR] ONVIF :: action :: empty final URL for "),
               QStringLiteral("Invalid ONVIF service URL"));
        return false;
    }
    sendSoap(address, request, tagProbe(command), QStringLiteral("[INFO] ONVIF :: action :: url="));
    return true;
}

void Onvif::PTZ_preset_action(const QString &action, const QString &profileToken,
                              const QString &presetTokenOrName)
{
    QString address = ptzServiceUrl();
    if (address.isEmpty()) {
        log(QStringLiteral("[ERROR] ONVIF :: PTZ_preset_action :: PTZ service not advertised"));
        emit status_message(-2, action, QStringLiteral("PTZ service not advertised by device"), driver_name);
        return;
    }
    address = normalizeServiceUrl(address);
    if (address.isEmpty()) {
        log(QStringLiteral("[ERROR] ONVIF :: PTZ_preset_action :: invalid PTZ service URL"));
        emit status_message(-2, action, QStringLiteral("Invalid PTZ service URL"), driver_name);
        return;
    }
    const OnvifRequest request = OnvifRequests::preset(action, profileToken, presetTokenOrName);
    if (!request.valid) {
        log(QStringLiteral("[WARN] ONVIF :: PTZ_preset_action unknown cmd=") + action);
        return;
    }
    logVerbose(QStringLiteral("[INFO] ONVIF :: preset action :: ") + action);
    // Set only after the checks have passed, so a refused preset leaves probe tagging as it was.
    userCommandSent = true;
    sendSoap(address, request, QStringLiteral("Preset:") + action, QStringLiteral("[INFO] ONVIF :: preset url="));
}

bool Onvif::PTZ_action(const QString &command, const QString &profileToken, const QString &x, const QString &y,
                       const QString &z)
{
    logVerbose(QStringLiteral("[INFO] ONVIF :: PTZ action :: command ") + command);
    logVerbose(QStringLiteral("[INFO] ONVIF :: PTZ action :: params ") + x + QLatin1Char('x') + y + QLatin1Char('x')
               + z);
    lastCommand = command;
    QString address = ptzServiceUrl();
    if (address.isEmpty()) {
        log(QStringLiteral("[ERROR] ONVIF :: PTZ_action :: PTZ service not advertised"));
        emit status_message(-2, command, QStringLiteral("PTZ service not advertised by device"), driver_name);
        return false;
    }
    QString token = profileToken;
    // An explicit token wins, then the first profile of the live record, then the cached token if
    // a cache was loaded. If none is available the request is built with an empty token.
    if (token.isEmpty()) {
        if (ptzConfig && !ptzConfig->profileTokens().isEmpty())
            token = ptzConfig->profileTokens().first();
        else if (cacheLoaded)
            token = cachedProfileToken;
    }
    if (command == QLatin1String("STOP_Zoom_ContinuousMove") && ptzConfig)
        ptzConfig->setZoomMoving(false);
    const OnvifRequest request = OnvifRequests::move(command, token, x, y, z);
    if (!request.valid) {
        log(QStringLiteral("[WARN] ONVIF :: PTZ_action :: unknown command: ") + command);
        return false;
    }
    address = normalizeServiceUrl(address);
    if (address.isEmpty()) {
        log(QStringLiteral("[ERROR] ONVIF :: PTZ_action :: invalid PTZ service URL"));
        emit status_message(-2, command, QStringLiteral("Invalid PTZ service URL"), driver_name);
        return false;
    }
    userCommandSent = true;
    // Counts moves handed to sendSoap; the early returns above are not included.
    ++ptzPosted;
    sendSoap(address, request, QStringLiteral("PTZ:") + command, QStringLiteral("[INFO] ONVIF :: PTZ_action :: url="));
    return true;
}

// Looks up the first profile in the parser's table and otherwise relies on videoSourceToken, so it
// can be true before profiles are read.
bool Onvif::hasVideoSourceToken() const
{
    const QString profile = firstProfileToken();
    if (!profile.isEmpty() && parser && !parser->sourceTokenMap().value(profile).isEmpty())
        return true;
    return !videoSourceToken.isEmpty();
}

// Prefers the live record, where an empty first token counts as missing. The cached token may
// itself be empty, so callers must test the result.
QString Onvif::firstProfileToken() const
{
    if (ptzConfig && !ptzConfig->profileTokens().isEmpty() && !ptzConfig->profileTokens().first().isEmpty())
        return ptzConfig->profileTokens().first();
    return cachedProfileToken;
}

// Node tokens have no cached substitute, so this is empty until a record with nodes is set.
QString Onvif::firstNodeToken() const
{
    return ptzConfig && !ptzConfig->nodeTokens().isEmpty() ? ptzConfig->nodeTokens().first() : QString();
}
