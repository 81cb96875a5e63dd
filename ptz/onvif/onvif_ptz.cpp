#include "onvif_ptz.h"

#include "onvif_preset_token.h"

#include <QStringList>

#include <cmath>

Onvif_ptz::Onvif_ptz(QObject *parent) : QObject(parent) {}

Onvif_ptz::~Onvif_ptz()
{
    qDeleteAll(m_presets);
}

void Onvif_ptz::addPreset(Onvif_preset_token *preset)
{
    if (!preset)
        return;
    preset->setParent(nullptr);
    m_presets.append(preset);
}

void Onvif_ptz::clearPresets()
{
    qDeleteAll(m_presets);
    m_presets.clear();
}

float Onvif_ptz::number(const QString &text)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

// "min;max". A bound that is empty keeps the value it had, so a range that
// names only its Min leaves the Max at its default; a bound that is present
// but not a number reads as 0.
void Onvif_ptz::setRange(Range &range, const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() < 2)
        return;
    const QString min = parts.at(0).trimmed();
    const QString max = parts.at(1).trimmed();
    if (!min.isEmpty())
        range.first = number(min);
    if (!max.isEmpty())
        range.second = number(max);
}
