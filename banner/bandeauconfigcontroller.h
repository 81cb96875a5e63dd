/*
 * Links a QML scene with its C++ host: the scene reads the properties and calls the invokable
 * methods, and their outcome reaches the host as signals. The properties are CONSTANT and have no
 * change signal, so their values must be complete when the constructor returns. Tiles travel both
 * ways as maps with the same keys, out through initTiles and back as the last argument of save().
 */
#pragma once

#include "bandeaucamera.h"
#include "bandeauzone.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What the banner configuration scene starts from and how it saves: the
// server's cameras (names, and a tree of zone groups with "Non classées"
// last), the stored layout as editable tile maps and the banner-wide
// switches, all fixed at construction; save() validates the edited tiles and
// writes the layout. The scene keeps its edits until it calls save().
class BandeauConfigController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList cameraNames READ cameraNames CONSTANT)
    Q_PROPERTY(QVariantList cameraTree READ cameraTree CONSTANT)
    Q_PROPERTY(int maxCams READ maxCams CONSTANT)
    Q_PROPERTY(int maxGridDim READ maxGridDim CONSTANT)
    Q_PROPERTY(int initGridRows READ initGridRows CONSTANT)
    Q_PROPERTY(int initGridCols READ initGridCols CONSTANT)
    Q_PROPERTY(int initQuality READ initQuality CONSTANT)
    Q_PROPERTY(bool initOnTop READ initOnTop CONSTANT)
    Q_PROPERTY(bool initOverlay READ initOverlay CONSTANT)
    Q_PROPERTY(bool initMotion READ initMotion CONSTANT)
    Q_PROPERTY(bool initTimestamp READ initTimestamp CONSTANT)
    Q_PROPERTY(bool initAspect READ initAspect CONSTANT)
    Q_PROPERTY(bool initAutoLaunch READ initAutoLaunch CONSTANT)
    Q_PROPERTY(QVariantList initTiles READ initTiles CONSTANT)
public:
    // Limits the tiles written by one save(); skipped tiles do not count towards it.
    static constexpr int kMaxCams = 32;
    // Applies to rows and columns alike, on load and on save: 12 becomes 8, 0 becomes 1.
    static constexpr int kMaxGridDim = 8;

    BandeauConfigController(QList<BandeauCamera> cameras, QList<BandeauZone> zones, const QString &user_login,
                            const QString &base_url, QObject *parent = nullptr);

    QStringList cameraNames() const { return m_cameraNames; }
    // Each group is a map with id, name and cameras; each camera in it is a map with index, id,
    // name and connected.
    QVariantList cameraTree() const { return m_cameraTree; }
    int maxCams() const { return kMaxCams; }
    int maxGridDim() const { return kMaxGridDim; }
    int initGridRows() const { return m_initGridRows; }
    int initGridCols() const { return m_initGridCols; }
    int initQuality() const { return m_initQuality; }
    bool initOnTop() const { return m_initOnTop; }
    bool initOverlay() const { return m_initOverlay; }
    bool initMotion() const { return m_initMotion; }
    bool initTimestamp() const { return m_initTimestamp; }
    bool initAspect() const { return m_initAspect; }
    bool initAutoLaunch() const { return m_initAutoLaunch; }
    QVariantList initTiles() const { return m_initTiles; }
    QString scope() const { return m_scope; }

    // A tile without a usable cameraIndex is skipped; other missing keys get defaults: position 0,
    // span 1, and -1 for quality and the four switches.
    Q_INVOKABLE void save(int gridRows, int gridCols, int quality, bool onTop, bool overlay, bool motion,
                          bool timestamp, bool aspect, bool autoLaunch, const QVariantList &tiles);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void windowMoveBegin();
    Q_INVOKABLE void windowMoveUpdate();

signals:
    void saved();
    void canceled();
    // The move signals carry no coordinates, so a receiver has to find the pointer position
    // itself.
    void moveBeginRequested();
    void moveUpdateRequested();

private:
    void build_tree();
    void load_layout();

    // A camera's position here is its index in cameraNames, the tree and the tiles, so reordering
    // the list would point them at other cameras.
    QList<BandeauCamera> m_cameras;
    QList<BandeauZone> m_zones;
    QString m_scope;
    QStringList m_cameraNames;
    QVariantList m_cameraTree;
    // The defaults from here to m_initAutoLaunch are replaced by load_layout() during
    // construction.
    int m_initGridRows = 3;
    int m_initGridCols = 3;
    int m_initQuality = 0;
    bool m_initOnTop = true;
    bool m_initOverlay = true;
    bool m_initMotion = false;
    bool m_initTimestamp = false;
    bool m_initAspect = false;
    bool m_initAutoLaunch = false;
    QVariantList m_initTiles;
};
