// Presets of the ONVIF driver: listed, recalled, stored and removed.
#include "onvif.h"

#include "logger.h"
#include "onvif_ptz.h"

int Onvif::sendPreset(const QString &action, const QString &presetTokenOrName, const QString &profileToken)
{
    const bool configured = ptzConfig && !ptzConfig->profileTokens().isEmpty();
    if (!configured && !(cacheLoaded && !cachedProfileToken.isEmpty())) {
        log(QStringLiteral("[ERROR] ONVIF :: do_Preset failed: no profiles (config/cache)"));
        return -1;
    }
    QString profile = profileToken;
    if (profile.isEmpty())
        profile = configured ? ptzConfig->profileTokens().first() : cachedProfileToken;
    if (profile.isEmpty()) {
        log(QStringLiteral("[ERROR] ONVIF :: do_Preset failed: empty profile token"));
        return -1;
    }

    if (action == QLatin1String("ListPresets")) {
        if (!hasPtzService()) {
            log(QStringLiteral("[ERROR] ONVIF :: do_Preset ListPresets failed: PTZ service not advertised"));
            listPresetsRequested = false;
            presetListTag.clear();
            emit status_message(-2, action, QStringLiteral("PTZ service not advertised by device"), driver_name);
            return -1;
        }
        userCommandSent = true;
        listPresetsRequested = true;
        presetListTag = profile;
        this->action(QStringLiteral("GetPresets"), profile);
        logVerbose(QStringLiteral("[INFO] ONVIF :: do_Preset :: return action=") + action);
        return 1;
    }
    if (action == QLatin1String("GotoPreset") || action == QLatin1String("RemovePreset")
        || action == QLatin1String("SetPreset")) {
        if (presetTokenOrName.trimmed().isEmpty()) {
            log(QStringLiteral("[ERROR] ONVIF :: do_Preset missing preset token/name for action=") + action);
            return -1;
        }
        PTZ_preset_action(action, profile, presetTokenOrName);
        return 1;
    }
    log(QStringLiteral("[WARN] ONVIF :: do_Preset unknown action=") + action);
    return -1;
}
