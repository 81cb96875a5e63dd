#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class Onvif_preset_token;

// What the driver knows of a camera's PTZ node: the nine ranges, the move
// modes offered, the last position, the move flags, the profile and node
// tokens and the presets (owned here).
class Onvif_ptz : public QObject
{
public:
    using Range = QPair<float, float>;

    explicit Onvif_ptz(QObject *parent = nullptr);
    ~Onvif_ptz() override;

    float continuousPanMin() const { return m_continuousPan.first; }
    float continuousPanMax() const { return m_continuousPan.second; }
    float continuousTiltMin() const { return m_continuousTilt.first; }
    float continuousTiltMax() const { return m_continuousTilt.second; }
    float continuousZoomMin() const { return m_continuousZoom.first; }
    float continuousZoomMax() const { return m_continuousZoom.second; }
    float relativePanMin() const { return m_relativePan.first; }
    float relativePanMax() const { return m_relativePan.second; }
    float relativeTiltMin() const { return m_relativeTilt.first; }
    float relativeTiltMax() const { return m_relativeTilt.second; }
    float relativeZoomMin() const { return m_relativeZoom.first; }
    float relativeZoomMax() const { return m_relativeZoom.second; }
    float absolutePanMin() const { return m_absolutePan.first; }
    float absolutePanMax() const { return m_absolutePan.second; }
    float absoluteTiltMin() const { return m_absoluteTilt.first; }
    float absoluteTiltMax() const { return m_absoluteTilt.second; }
    float absoluteZoomMin() const { return m_absoluteZoom.first; }
    float absoluteZoomMax() const { return m_absoluteZoom.second; }

    void setContinuousPanRange(const QString &text) { setRange(m_continuousPan, text); }
    void setContinuousTiltRange(const QString &text) { setRange(m_continuousTilt, text); }
    void setContinuousZoomRange(const QString &text) { setRange(m_continuousZoom, text); }
    void setRelativePanRange(const QString &text) { setRange(m_relativePan, text); }
    void setRelativeTiltRange(const QString &text) { setRange(m_relativeTilt, text); }
    void setRelativeZoomRange(const QString &text) { setRange(m_relativeZoom, text); }
    void setAbsolutePanRange(const QString &text) { setRange(m_absolutePan, text); }
    void setAbsoluteTiltRange(const QString &text) { setRange(m_absoluteTilt, text); }
    void setAbsoluteZoomRange(const QString &text) { setRange(m_absoluteZoom, text); }

    float panPosition() const { return m_panPosition; }
    float tiltPosition() const { return m_tiltPosition; }
    float zoomPosition() const { return m_zoomPosition; }
    void setPanPosition(const QString &text) { m_panPosition = number(text); }
    void setTiltPosition(const QString &text) { m_tiltPosition = number(text); }
    void setZoomPosition(const QString &text) { m_zoomPosition = number(text); }

    bool zeroMoveSent() const { return m_zeroMoveSent; }
    bool zoomMoving() const { return m_zoomMoving; }
    bool fullSpeedZoom() const { return m_fullSpeedZoom; }
    bool continuousSupported() const { return m_continuousSupported; }
    bool relativeSupported() const { return m_relativeSupported; }
    bool absoluteSupported() const { return m_absoluteSupported; }
    void setZeroMoveSent(bool flag) { m_zeroMoveSent = flag; }
    void setZoomMoving(bool flag) { m_zoomMoving = flag; }
    void setFullSpeedZoom(bool flag) { m_fullSpeedZoom = flag; }
    void setContinuousSupported(bool flag) { m_continuousSupported = flag; }
    void setRelativeSupported(bool flag) { m_relativeSupported = flag; }
    void setAbsoluteSupported(bool flag) { m_absoluteSupported = flag; }

    QStringList profileTokens() const { return m_profileTokens; }
    QStringList nodeTokens() const { return m_nodeTokens; }
    QList<Onvif_preset_token *> presets() const { return m_presets; }
    void addProfileToken(const QString &token) { m_profileTokens.append(token); }
    void addNodeToken(const QString &token) { m_nodeTokens.append(token); }
    void addPreset(Onvif_preset_token *preset);
    void clearPresets();

private:
    static float number(const QString &text);
    static void setRange(Range &range, const QString &text);

    Range m_continuousPan{-1.0f, 1.0f};
    Range m_continuousTilt{-1.0f, 1.0f};
    Range m_continuousZoom{-1.0f, 1.0f};
    Range m_relativePan{-1.0f, 1.0f};
    Range m_relativeTilt{-1.0f, 1.0f};
    Range m_relativeZoom{-1.0f, 1.0f};
    Range m_absolutePan{-1.0f, 1.0f};
    Range m_absoluteTilt{-1.0f, 1.0f};
    Range m_absoluteZoom{-1.0f, 1.0f};
    float m_panPosition = 0.0f;
    float m_tiltPosition = 0.0f;
    float m_zoomPosition = 0.0f;
    bool m_zeroMoveSent = false;
    bool m_zoomMoving = false;
    bool m_fullSpeedZoom = false;
    bool m_continuousSupported = false;
    bool m_relativeSupported = false;
    bool m_absoluteSupported = false;
    QStringList m_profileTokens;
    QStringList m_nodeTokens;
    QList<Onvif_preset_token *> m_presets;
};
