// The Hanwha driver's presets and the verdict on its replies.
#include "hanwhacommands.h"
#include "hanwhaptz.h"
#include "hanwhareplies.h"
#include "logger.h"

namespace {

QList<NativePTZInterface::PresetInfo> presetInfos(const QList<HanwhaReplies::Entry> &entries)
{
    QList<NativePTZInterface::PresetInfo> list;
    for (const auto &e : entries)
        list.append({e.token, e.name, e.extra});
    return list;
}

} // namespace

int Hanwhaptz::presetChannel() const
{
    return HanwhaCommands::presetChannel(channel);
}

int Hanwhaptz::do_Preset(QString action, QString token, QString)
{
    const int c = presetChannel();
    if (!idle) {
        logText("[WARN] HANWHA PTZ :: preset request rejected: previous request still running");
        return -1;
    }
    const HanwhaCommands::Preset p = HanwhaCommands::preset(action, token, c);
    if (!p.error.isEmpty()) {
        logLine(p.error);
        return -1;
    }
    issueRequest(p.command,
                 HanwhaCommands::request(p.config ? ptzConfigUrl() : ptzControlUrl(), p.msubmenu, p.action, p.params),
                 p.label);
    return 1;
}

void Hanwhaptz::onPresetReply(int status, QString command, QString response)
{
    if (status < 0 || command.compare(QLatin1String("Preset:ListPresets"), Qt::CaseInsensitive) != 0)
        return;
    int c = -1;
    if (!channel.isEmpty()) {
        bool ok = false;
        c = channel.toInt(&ok, 10);
        if (!ok)
            c = 0;
    }
    bool notJson = false;
    const QList<NativePTZInterface::PresetInfo> list =
        presetInfos(HanwhaReplies::parsePresetListJson(response, c, &notJson));
    if (notJson && verbose)
        logText("[INFO] HANWHA PTZ :: preset list is not JSON, trying text/plain parser");
    if (verbose)
        logLine(QStringLiteral("[INFO] HANWHA PTZ :: parsed %1 presets").arg(list.size()));
    emit presetsListed(list, QString::number(c));
}

QList<NativePTZInterface::PresetInfo> Hanwhaptz::parsePresetListJson(const QString &reply, int channel)
{
    return presetInfos(HanwhaReplies::parsePresetListJson(reply, channel));
}

QList<NativePTZInterface::PresetInfo> Hanwhaptz::parsePresetListText(const QString &reply, int channel)
{
    return presetInfos(HanwhaReplies::parsePresetListText(reply, channel));
}

int Hanwhaptz::parseResponse(const QString &command, const QString &response, QString *fault)
{
    const std::optional<int> own = HanwhaReplies::verdict(response, fault);
    if (own)
        return *own;
    return NativePTZInterface::parseResponse(command, response, fault);
}
