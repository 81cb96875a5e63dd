#pragma once

#include "nativeptzinterface.h"
#include "pendingrequest.h"
#include "soapfault.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

class DomParser;
class Onvif_ptz;
struct OnvifRequest;

// The PTZ driver of ONVIF cameras: SOAP 1.2 with a WS-Security digest on the
// camera's own clock. Discovery starts in the constructor (clock, services,
// media profile, video source, PTZ node, presets, status), one request at a
// time; operator commands given before the driver is ready wait in one slot.
// Every reply and transport failure reaches handle_response.
class Onvif : public NativePTZInterface
{
    Q_OBJECT
public:
    Onvif(QString scheme, QString host, QString port, QString user, QString password, QString speedRatio,
          QString zoomSpeedRatio, QString channel, bool probeTagging, bool verbose);
    ~Onvif() override;

    int do_PTZ(QString type, bool zoomOnly, int width, int height, int channel, float x, float y, float z,
               int areaWidth, int areaHeight) override;
    int do_Preset(QString action, QString presetTokenOrName, QString profileToken) override;
    bool setFocusMode(FocusMode mode) override;
    bool focusOnePush() override;
    // speed: a fraction 0..1 of the camera's continuous focus speed.
    bool focusContinuous(FocusDirection direction, float speed) override;
    bool focusStop() override;
    // step: a fraction 0..1 (above 1 counts as 1) of 2 % of the focus range.
    bool focusStep(FocusDirection direction, float step) override;
    bool getFocusStatus() override;
    // What discovery learned, without the password; empty when nothing is known.
    QJsonObject exportProbeCache() override;
    bool loadProbeCache(const QJsonObject &cache, QString *error) override;
    bool checkProbeCacheHeader(const QJsonObject &cache, QString &error) const;
    bool supportsPtz() override;
    bool supportsImaging() override;
    bool supportsFocus() override;
    QString capabilities() override;

    // Service queries and addresses.
    bool hasMedia1Service() const;
    bool hasMedia2Service() const;
    bool hasPtzService() const;
    int detectMediaFlavor() const;
    QString mediaNamespace() const;
    QString mediaFlavorName() const;
    QString mediaFlavorKey() const;
    void setMediaFlavorFromKey(const QString &key);
    bool shouldFallbackToMedia1(const QString &reply) const;
    QString deviceServiceUrl() const;
    QString buildServiceUrlFromPath(const QString &scheme, const QString &host, const QString &port,
                                    const QString &path) const;
    QString normalizeServiceUrl(const QString &raw) const;
    QString ptzServiceUrl() const;
    QString mediaServiceUrl() const;
    QString imagingServiceUrl() const;
    bool shouldRewriteServiceHost(const QUrl &url) const;

    bool isProfilesReady() const { return profilesReady; }
    bool isPtzReady() const { return ptzReady; }
    Onvif_ptz *ptzConfiguration() const { return ptzConfig; }

    // Discovery step: 0 not started, 1..7 waiting for a reply, 8 ready, 9 failed.
    int discoveryStep() const { return probeStep; }
    // Discovery has finished and the credentials were proved.
    bool isReady() const;
    QString cameraUtcTime() const { return deviceUtcTime; }
    QHash<QString, QString> serviceTable() const { return services; }
    int selectedMediaFlavor() const { return mediaFlavor; }

    QString tagProbe(const QString &name) const;
    static QString stripProbeTag(const QString &command);
    static QString formatFault(const SoapFault &fault);

    // Video source of the imaging requests.
    QString defaultVideoSourceToken() const;
    bool hasVideoSourceToken() const;

public slots:
    void stop_false_clic();

protected:
    // Senders of the request catalogue; none waits for its reply.
    void get_onvif_action(const QString &serviceAddress, const QString &command);
    void requestProfiles();
    // False when nothing was sent (the refusal has been reported).
    bool action(const QString &command, const QString &token);
    void PTZ_preset_action(const QString &action, const QString &profileToken, const QString &presetTokenOrName);
    // False when nothing was posted.
    bool PTZ_action(const QString &command, const QString &profileToken, const QString &x, const QString &y,
                    const QString &z);
    void sendGetSystemDateAndTime();
    // Created, security header, envelope, log, job command, content type, post.
    void sendSoap(const QString &address, const OnvifRequest &request, const QString &jobCommand,
                  const QString &addressLogLine);
    QString createdStamp() const;

    void handle_response(int status, const QString &jobCommand, const QString &response);
    void parseFocusMoveOptions(const QString &reply);
    // False when no GetVideoSources request was sent.
    bool requestVideoSourcesIfNeeded();
    void parseAndStoreVideoSourceToken(const QString &reply);
    void flushPendingRequest();

    // Operator commands after readiness; the moves, presets and focus
    // requests build on these.
    int sendGesture(const QString &type, bool zoomOnly, int width, int height, int channel, float x, float y,
                    float z, int areaWidth, int areaHeight);
    int sendPreset(const QString &action, const QString &presetTokenOrName, const QString &profileToken);
    bool sendFocus(const PendingRequest &entry, const PendingRequest::Dispatch &dispatch);
    bool sendFocusSetMode(FocusMode mode);
    bool sendFocusOnePush();
    bool sendFocusContinuous(FocusDirection direction, float speed);
    bool sendFocusStep(FocusDirection direction, float step);
    bool sendFocusStop();
    bool sendFocusGetStatus();
    void sendFocusGetMoveOptions();
    // The step's distance from the step fraction, the move options and the direction.
    float focusStepDistance(FocusDirection direction, float step) const;
    void applyCachedStateAsReady();

    // A request value: printf %g, six significant digits.
    static QString numberText(double value);

private:
    void discoveryStep(const QString &cmd, const QString &response);
    void nextDiscoveryRequest(int step, const QString &command, const QString &token);
    void dispatchByName(const QString &cmd, const QString &response);
    void handleServicesReply(const QString &cmd, const QString &response, bool inDiscovery);
    void handleProfilesReply(const QString &cmd, const QString &response, bool inDiscovery);
    void reportReplyError(const QString &cmd, const QString &request, const QString &response, bool inDiscovery);
    void handlePresetsReply(const QString &cmd, const QString &response, bool inDiscovery);
    void answerPresetList(const QString &response);
    int clickMove(int width, int height, int channel, float x, float y);
    bool fullSpeedZoom(const QString &token, int direction);
    // percent (-100..100) of the continuous range of axis 0 pan, 1 tilt, 2 zoom.
    double continuousSpeed(int axis, double percent) const;
    bool postImaging(const QString &tag, const QString &address, const OnvifRequest &request,
                     const QString &jobCommand, bool userCommand);
    bool refuseImaging(const QString &operation, const QString &command);
    void focusStepAnswered();
    void readyFromCache();
    void failDiscovery();
    bool refuseAfterFailedDiscovery(const QString &what);
    QString faultText(const QString &response) const;
    QString firstProfileToken() const;
    QString firstNodeToken() const;
    void log(const QString &line) const;
    void logVerbose(const QString &line) const;

protected:
    // The driver's state, shared with the moves, presets, focus and probe cache.
    QString lastCommand;
    QString deviceUtcTime;
    QHash<QString, QString> services;
    Onvif_ptz *ptzConfig = nullptr;
    DomParser *parser = nullptr;
    bool profilesReady = false;
    bool ptzReady = false;
    bool stopPending = false;
    int ptzPosted = 0; // moves and stops posted so far
    bool zeroMoveWithoutConfig = false;
    QElapsedTimer deviceTimeReceivedAt;
    int probeStep = 0;
    bool probing = false;
    bool probeTagging = false;
    bool authenticated = false;
    bool initialized = false;
    bool userCommandSent = false;
    std::optional<PendingRequest> pendingRequest;
    QString pendingPresetAction;
    QString pendingPresetTokenOrName;
    QString pendingPresetProfileToken;
    bool listPresetsRequested = false;
    QString presetListTag;
    bool cacheLoaded = false;
    QString cachedProfileToken;
    QString videoSourceToken;
    float limitX = 1.0f;
    float limitY = 1.0f;
    float limitZ = 1.0f;
    bool focusMoveOptionsRequested = false;
    bool focusMoveOptionsAnswered = false;
    bool focusMoveOptionsKnown = false;
    float focusDistanceMin = 0.0f;
    float focusDistanceMax = 0.0f;
    int mediaFlavor = 0;
    bool media1FallbackDone = false;
};
