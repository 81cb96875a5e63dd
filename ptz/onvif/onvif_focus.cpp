// Focus through the imaging service: mode, one-push, continuous, step, stop
// and status, kept in the pending slot until the driver is ready, and the
// move options that scale the steps.
#include "onvif.h"

#include "logger.h"
#include "onvifrequests.h"
#include "onvifsoap.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A mode other than Auto and Manual gives an empty text, which sendFocusSetMode takes as the sign
// to refuse it. The text is also part of the kept command, as in FOCUS:SetMode:AUTO.
QString modeText(int mode)
{
    return mode == NativePTZInterface::Auto ? QStringLiteral("AUTO")
           : mode == NativePTZInterface::Manual ? QStringLiteral("MANUAL")
                                                : QString();
}

// Any direction but None and Near is Far.
QString directionText(int direction)
{
    return direction == NativePTZInterface::Near ? QStringLiteral("NEAR") : QStringLiteral("FAR");
}

// Without a precision, std::to_chars writes the fewest digits that read back as the same float, so
// 0.1f becomes 0.1. It adds no terminating zero, hence the length taken from the end pointer. The
// log lines use this form; the request values go through fixed().
QString shortest(float value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, int(end - buffer));
}

QString fixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // In -0.000 only the sign and the point are not zeros: six characters, four zeros. -0.001 has
    // three zeros and keeps its sign. The count needs at least one decimal, which the callers' 3
    // and 6 give.
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) == text.size() - 2)
        text.remove(0, 1); // no "-0.000"
    return text;
}

float fraction(float value)
{
    // NaN is tested first because comparisons with it are false, so std::clamp would hand it back
    // unchanged.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

} // namespace

bool Onvif::setFocusMode(FocusMode mode)
{
    // Checked ahead of the queueing, so a mode without a text does not displace a waiting command.
    if (mode != Auto && mode != Manual) {
        log(QStringLiteral("[ERROR] ONVIF :: setFocusMode called with Unspecified mode"));
        return false;
    }
    if (!isReady()) {
        if (refuseAfterFailedDiscovery(QStringLiteral("setFocusMode")))
            return false;
        logVerbose(QStringLiteral("[INFO] ONVIF :: setFocusMode queued (init/auth not ready). mode=") + modeText(mode));
        pendingRequest = PendingRequest::entry(QStringLiteral("FOCUS:SetMode:") + modeText(mode));
        return true;
    }
    return sendFocusSetMode(mode);
}

bool Onvif::focusOnePush()
{
    if (!isReady()) {
        if (refuseAfterFailedDiscovery(QStringLiteral("focusOnePush")))
            return false;
        logVerbose(QStringLiteral("[INFO] ONVIF :: focusOnePush queued (init/auth not ready)"));
        pendingRequest = PendingRequest::entry(QStringLiteral("FOCUS:OnePush"));
        return true;
    }
    return sendFocusOnePush();
}

bool Onvif::focusContinuous(FocusDirection direction, float speed)
{
    if (direction == None) {
        log(QStringLiteral("[WARN] ONVIF :: focusContinuous called with direction None"));
        return false;
    }
    // 1.7 becomes 1, while -0.2 and NaN become 0. Clamping here makes the log line, the kept entry
    // and the request agree on one value.
    const float s = fraction(speed);
    if (!isReady()) {
        if (refuseAfterFailedDiscovery(QStringLiteral("focusContinuous")))
            return false;
        logVerbose(QStringLiteral("[INFO] ONVIF :: focusContinuous queued (init/auth not ready). dir=%1 speed=%2")
                       .arg(directionText(direction), shortest(s)));
        pendingRequest = PendingRequest::entry(QStringLiteral("FOCUS:Continuous:") + directionText(direction), s);
        return true;
    }
    return sendFocusContinuous(direction, s);
}

bool Onvif::focusStop()
{
    if (!isReady()) {
        if (refuseAfterFailedDiscovery(QStringLiteral("focusStop")))
            return false;
        logVerbose(QStringLiteral("[INFO] ONVIF :: focusStop queued (init/auth not ready)"));
        // This takes the place of a focus move still waiting in the slot, so that move is not sent
        // at all.
        pendingRequest = PendingRequest::entry(QStringLiteral("FOCUS:Stop"));
        return true;
    }
    return sendFocusStop();
}

bool Onvif::focusStep(FocusDirection direction, float step)
{
    if (direction == None) {
        log(QStringLiteral("[WARN] ONVIF :: focusStep called with direction None"));
        return false;
    }
    // The negated comparison refuses NaN as well; a test for step <= 0.0f would let it through.
    if (!(step > 0.0f)) {
        log(QStringLiteral("[WARN] ONVIF :: focusStep called with non-positive step"));
        return false;
    }
    const float s = std::min(step, 1.0f);
    if (!isReady()) {
        if (refuseAfterFailedDiscovery(QStringLiteral("focusStep")))
            return false;
        logVerbose(QStringLiteral("[INFO] ONVIF :: focusStep queued (init/auth not ready). dir=%1 step=%2")
                       .arg(directionText(direction), shortest(s)));
        pendingRequest = PendingRequest::entry(QStringLiteral("FOCUS:Step:") + directionText(direction), s);
        return true;
    }
    return sendFocusStep(direction, s);
}

bool Onvif::getFocusStatus()
{
    if (!isReady()) {
        if (refuseAfterFailedDiscovery(QStringLiteral("getFocusStatus")))
            return false;
        logVerbose(QStringLiteral("[INFO] ONVIF :: getFocusStatus queued (init/auth not ready)"));
        pendingRequest = PendingRequest::entry(QStringLiteral("FOCUS:GetStatus"));
        return true;
    }
    return sendFocusGetStatus();
}

bool Onvif::sendFocus(const PendingRequest &entry, const PendingRequest::Dispatch &dispatch)
{
    // The value is read as a direction before the kind is known; for FocusSetMode the same number
    // is a mode and direction stays unused. entry.x carries the speed or the step fraction.
    const auto direction = FocusDirection(dispatch.value);
    switch (dispatch.kind) {
    case PendingRequest::Kind::FocusSetMode:
        return sendFocusSetMode(FocusMode(dispatch.value));
    case PendingRequest::Kind::FocusOnePush:
        return sendFocusOnePush();
    case PendingRequest::Kind::FocusContinuous:
        return sendFocusContinuous(direction, entry.x);
    case PendingRequest::Kind::FocusStep:
        return sendFocusStep(direction, entry.x);
    case PendingRequest::Kind::FocusGetStatus:
        return sendFocusGetStatus();
    case PendingRequest::Kind::FocusStop:
        return sendFocusStop();
    default:
        return false;
    }
}

// ---- the imaging requests ----

namespace {
const QString kNoToken = QStringLiteral("No valid VideoSourceToken available for imaging service");
}

// Common tail of the imaging senders. True means that the request was handed to postRequest, not
// that the camera accepted it; the answer comes later through handle_response. userCommand is
// false for GetMoveOptions, so a request the driver makes by itself does not set userCommandSent.
bool Onvif::postImaging(const QString &tag, const QString &address, const OnvifRequest &request,
                        const QString &jobCommand, bool userCommand)
{
    logVerbose(QStringLiteral("[INFO] ONVIF :: ") + tag + QStringLiteral(" :: url=") + address);
    // Only the request body is logged; the security header is built afterwards and is not part of
    // this line.
    logVerbose(QString::fromUtf8(request.body));
    if (userCommand)
        userCommandSent = true;
    const QByteArray header = OnvifSoap::buildSecurityHeader(user, password, createdStamp());
    const QByteArray bytes = OnvifSoap::buildEnvelope(header, request.body);
    // postRequest is not given the job command as an argument, so it has to be in currentCommand
    // before the call.
    currentCommand = jobCommand;
    postRequest(address, bytes, OnvifSoap::soapContentType(request.action), PtzHeaders());
    return true;
}

// The result is false in every case, so a sender can log, signal and leave in one return
// statement. The signal carries status -1 and a command name without mode or direction.
bool Onvif::refuseImaging(const QString &operation, const QString &command)
{
    log(QStringLiteral("[ERROR] ONVIF :: ") + operation + QStringLiteral(" failed: no valid VideoSourceToken"));
    emit status_message(-1, command, kNoToken, driver_name);
    return false;
}

bool Onvif::sendFocusSetMode(FocusMode mode)
{
    const QString token = defaultVideoSourceToken();
    if (token.isEmpty())
        return refuseImaging(QStringLiteral("sendFocusSetMode"), QStringLiteral("Focus:SetMode"));
    if (token.startsWith(QLatin1String("MediaProfile"), Qt::CaseInsensitive))
        log(QStringLiteral("[WARN] ONVIF :: sendFocusSetMode: VideoSourceToken='") + token
            + QStringLiteral("' looks like a profile token; expected a SourceToken like '000'"));
    const QString address = imagingServiceUrl();
    const QString text = modeText(mode);
    if (text.isEmpty()) {
        log(QStringLiteral("[ERROR] ONVIF :: sendFocusSetMode with Unspecified mode"));
        return false;
    }
    return postImaging(QStringLiteral("Focus SetMode"), address, OnvifRequests::focusSetMode(token, text),
                       QStringLiteral("Focus:SetMode:") + text, true);
}

bool Onvif::sendFocusOnePush()
{
    log(QStringLiteral("[INFO] ONVIF :: Focus OnePush -> using SetMode(AUTO)"));
    // The job command becomes Focus:SetMode:AUTO, so the reply looks like that of
    // setFocusMode(Auto). Nothing here puts an earlier manual mode back.
    return sendFocusSetMode(Auto);
}

bool Onvif::sendFocusContinuous(FocusDirection direction, float speed)
{
    const QString token = defaultVideoSourceToken();
    if (token.isEmpty())
        return refuseImaging(QStringLiteral("sendFocusContinuous"), QStringLiteral("Focus:Continuous"));
    const QString address = imagingServiceUrl();
    const float s = fraction(speed);
    // Near is the negative direction: speed 0.5 gives -0.500 for Near and 0.500 for Far. Speed 0
    // with Near gives 0.000, as fixed() drops the sign.
    const double value = direction == Near ? -double(s) : double(s);
    return postImaging(QStringLiteral("Focus Continuous"), address,
                       OnvifRequests::focusContinuous(token, fixed(value, 3)),
                       QStringLiteral("Focus:Continuous:") + directionText(direction), true);
}

// A full step is 0.02, scaled by the fraction and, once the move options are known, by the larger
// absolute end of their range. With options 0..50, step 0.5 towards Near gives 0.02 * 0.5 * 50 =
// 0.5, returned as -0.5; without options it is -0.01. If both ends are 0 the factor is left out,
// since it would turn each step into no movement.
float Onvif::focusStepDistance(FocusDirection direction, float step) const
{
    const float base = 0.02f;
    float d = step > 0.0f && step <= 1.0f ? base * step : step > 1.0f ? base : 0.0f;
    if (focusMoveOptionsKnown) {
        const float m = std::max(std::fabs(focusDistanceMin), std::fabs(focusDistanceMax));
        if (m > 0.0f)
            d *= m;
    }
    return direction == Near ? -d : d;
}

bool Onvif::sendFocusStep(FocusDirection direction, float step)
{
    const QString token = defaultVideoSourceToken();
    if (token.isEmpty())
        return refuseImaging(QStringLiteral("sendFocusStep"), QStringLiteral("Focus:Step"));
    const QString address = imagingServiceUrl();
    // The options request is posted ahead of the step and not awaited, so this step is computed
    // from what is known now and the answer can only scale later ones. If the options request is
    // lost, focusStepAnswered lets a later step ask again.
    if (!focusMoveOptionsRequested)
        sendFocusGetMoveOptions();
    return postImaging(QStringLiteral("Focus Step"), address,
                       OnvifRequests::focusStep(token, fixed(focusStepDistance(direction, step), 6)),
                       QStringLiteral("Focus:Step:") + directionText(direction), true);
}

bool Onvif::sendFocusStop()
{
    const QString token = defaultVideoSourceToken();
    if (token.isEmpty())
        return refuseImaging(QStringLiteral("sendFocusStop"), QStringLiteral("Focus:Stop"));
    return postImaging(QStringLiteral("Focus Stop"), imagingServiceUrl(), OnvifRequests::focusStop(token),
                       QStringLiteral("Focus:Stop"), true);
}

bool Onvif::sendFocusGetStatus()
{
    const QString token = defaultVideoSourceToken();
    if (token.isEmpty())
        return refuseImaging(QStringLiteral("sendFocusGetStatus"), QStringLiteral("Focus:GetStatus"));
    const QString address = imagingServiceUrl();
    // A status query without an address still produces a status_message, so whoever listens for
    // the result learns that none will come.
    if (address.isEmpty()) {
        log(QStringLiteral("[ERROR] ONVIF :: sendFocusGetStatus failed: imaging service URL is empty"));
        emit status_message(-1, QStringLiteral("Focus:GetStatus"), QStringLiteral("Invalid ONVIF imaging service URL"),
                            driver_name);
        return false;
    }
    return postImaging(QStringLiteral("Focus GetStatus"), address, OnvifRequests::focusStatus(token),
                       QStringLiteral("Focus:GetStatus"), true);
}

void Onvif::sendFocusGetMoveOptions()
{
    if (focusMoveOptionsRequested)
        return;
    // Set before the token is looked up, so a missing token counts as a request too and is not
    // retried on the next call.
    focusMoveOptionsRequested = true;
    const QString token = defaultVideoSourceToken();
    if (token.isEmpty()) {
        log(QStringLiteral("[WARN] ONVIF :: GetMoveOptions skipped: no video source token"));
        return;
    }
    postImaging(QStringLiteral("GetMoveOptions"), imagingServiceUrl(), OnvifRequests::focusMoveOptions(token),
                QStringLiteral("Focus:GetMoveOptions"), false);
}

// A step's answer came: a move-options request posted before it that has had
// no answer by now was displaced in the job worker and will never have one.
void Onvif::focusStepAnswered()
{
    // Once an answer has been recorded the requested flag stays set, and later steps do not ask
    // again.
    if (!focusMoveOptionsRequested || focusMoveOptionsAnswered)
        return;
    log(QStringLiteral("[WARN] ONVIF :: GetMoveOptions got no answer: asked again at the next step"));
    focusMoveOptionsRequested = false;
}
