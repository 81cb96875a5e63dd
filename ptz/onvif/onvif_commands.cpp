// Operator commands of the ONVIF driver before and after readiness, the one
// pending slot, and the video source that imaging addresses.
#include "onvif.h"

#include "domparser.h"
#include "logger.h"
#include "onvif_ptz.h"
#include "onvifreplies.h"
#include "onvifrequests.h"

#include <QStringList>

// The operator commands call this once isReady() has turned out false, so a true result means
// discovery is over and the caller must return its failure value instead of filling the pending
// slot. While probing is still set it returns false and the command may wait.
bool Onvif::refuseAfterFailedDiscovery(const QString &what)
{
    // Discovery has ended without readiness: nothing would ever send a kept
    // command, so it is refused at once.
    if (probing || isReady())
        return false;
    log(QStringLiteral("[WARN] ONVIF :: ") + what + QStringLiteral(" refused: camera discovery failed"));
    return true;
}

// Returns 1 for a kept gesture as well as for one handed on, and -1 for a refused one. The kept
// values are the raw arguments: ratios and limits are applied in sendGesture, after the flush.
int Onvif::do_PTZ(QString type, bool zoomOnly, int width, int height, int channel, float x, float y, float z,
                  int areaWidth, int areaHeight)
{
    if (!isReady()) {
        if (refuseAfterFailedDiscovery(QStringLiteral("do_PTZ ") + type))
            return -1;
        logVerbose(QStringLiteral("[INFO] ONVIF :: do_PTZ queued (init/auth not ready yet). type=") + type);
        pendingRequest = PendingRequest::gesture(type, zoomOnly, width, height, channel, x, y, z, areaWidth,
                                                 areaHeight);
        return 1;
    }
    return sendGesture(type, zoomOnly, width, height, channel, x, y, z, areaWidth, areaHeight);
}

int Onvif::do_Preset(QString action, QString presetTokenOrName, QString profileToken)
{
    if (!isReady()) {
        if (refuseAfterFailedDiscovery(QStringLiteral("do_Preset ") + action))
            return -1;
        logVerbose(QStringLiteral("[INFO] ONVIF :: do_Preset queued (init/auth not ready). action=") + action);
        // The slot entry carries the action alone; both tokens go into the pendingPreset fields,
        // which flushPendingRequest reads only for the Preset kind. A command already waiting in
        // the slot is overwritten, whatever its kind.
        pendingRequest = PendingRequest::entry(QStringLiteral("PRESET:") + action);
        pendingPresetAction = action;
        pendingPresetTokenOrName = presetTokenOrName;
        pendingPresetProfileToken = profileToken;
        return 1;
    }
    return sendPreset(action, presetTokenOrName, profileToken);
}

void Onvif::flushPendingRequest()
{
    if (!pendingRequest || !isReady())
        return;
    // The entry is copied and the slot emptied before sending, so a kept command is sent at most
    // once.
    const PendingRequest entry = *pendingRequest;
    pendingRequest.reset();
    logVerbose(QStringLiteral("[INFO] ONVIF :: flushing pending request: ") + entry.command);
    userCommandSent = true;

    const PendingRequest::Dispatch d = entry.dispatch();
    switch (d.kind) {
    case PendingRequest::Kind::Preset: {
        const QString act = pendingPresetAction;
        const QString token = pendingPresetTokenOrName;
        const QString profile = pendingPresetProfileToken;
        pendingPresetAction.clear();
        pendingPresetTokenOrName.clear();
        pendingPresetProfileToken.clear();
        // isReady() was checked above, so this call goes on to sendPreset and does not queue the
        // command again; the same holds for do_PTZ below.
        do_Preset(act, token, profile);
        break;
    }
    case PendingRequest::Kind::Gesture:
        do_PTZ(entry.command, entry.zoomOnly, entry.width, entry.height, entry.channel, entry.x, entry.y, entry.z,
               entry.areaWidth, entry.areaHeight);
        break;
    case PendingRequest::Kind::Nothing:
        break;
    default:
        sendFocus(entry, d);
        break;
    }
}

// The source bound to the first profile wins over the one stored from GetVideoSources. An empty
// result is logged as an error here, and the focus senders turn it into a refusal.
QString Onvif::defaultVideoSourceToken() const
{
    const QString profile = firstProfileToken();
    if (!profile.isEmpty() && parser) {
        const QString fromProfile = parser->sourceTokenMap().value(profile);
        if (!fromProfile.isEmpty())
            return fromProfile;
    }
    if (!videoSourceToken.isEmpty())
        return videoSourceToken;
    log(QStringLiteral("[ERROR] ONVIF :: defaultVideoSourceToken: no valid VideoSourceToken available for imaging"));
    return QString();
}

bool Onvif::requestVideoSourcesIfNeeded()
{
    // False covers both a token that is already known and a camera that cannot be asked, so it is
    // not a failure in itself; after true, the token arrives only with the reply.
    if (hasVideoSourceToken())
        return false;
    if (!services.contains(OnvifRequests::media1Ns)) {
        logVerbose(QStringLiteral("[WARN] ONVIF :: requestVideoSourcesIfNeeded :: no Media1 service available"));
        return false;
    }
    const QString address = normalizeServiceUrl(services.value(OnvifRequests::media1Ns));
    if (address.isEmpty()) {
        log(QStringLiteral("[WARN] ONVIF :: requestVideoSourcesIfNeeded :: Media1 URL is empty"));
        return false;
    }
    logVerbose(QStringLiteral("[INFO] ONVIF :: resolving VideoSourceToken via Media1 GetVideoSources"));
    get_onvif_action(address, QStringLiteral("GetVideoSources"));
    return true;
}

void Onvif::parseAndStoreVideoSourceToken(const QString &reply)
{
    QString xmlError;
    const QStringList tokens = OnvifReplies::videoSourceTokens(reply, &xmlError);
    if (!xmlError.isEmpty()) {
        log(QStringLiteral("[WARN] ONVIF :: parseAndStoreVideoSourceToken XML error: ") + xmlError);
        return;
    }
    if (tokens.isEmpty()) {
        log(QStringLiteral("[WARN] ONVIF :: GetVideoSources returned no VideoSource token"));
        return;
    }
    // An XML error or an empty list has returned before this point, so a token stored earlier
    // survives a bad reply.
    videoSourceToken = tokens.first();
    if (tokens.size() == 1)
        logVerbose(QStringLiteral("[INFO] ONVIF :: resolved VideoSourceToken = ") + videoSourceToken);
    else
        log(QStringLiteral("[WARN] ONVIF :: multiple VideoSource tokens found, using first one: ") + videoSourceToken);
}
