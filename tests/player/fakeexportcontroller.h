/*
 * Gives the export popup an object with properties to bind to and keeps a log of what the popup
 * does with them. A write through a setter is logged by record, then stored, then announced by the
 * property's signal, even if the value is unchanged. Properties bound straight to a member bypass
 * the log, so a test can prepare them without leaving an entry. reset, setRange and
 * setAudioAvailable change the state from the controller's side and leave no entry of their own.
 */
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Stands in for the export controller under the export popup: the shown
// properties, each write appended to `writes` ("beginTime=13:20:15"), and the
// two slots appended as "chooseDirectory" and "doExport".
class FakeExportController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList writes MEMBER m_writes NOTIFY writesChanged)
    Q_PROPERTY(QStringList cameraModel MEMBER m_cameraModel NOTIFY cameraModelChanged)
    Q_PROPERTY(int cameraIndex READ cameraIndex WRITE setCameraIndex NOTIFY cameraIndexChanged)
    Q_PROPERTY(QStringList streamModel MEMBER m_streamModel NOTIFY streamModelChanged)
    Q_PROPERTY(int streamIndex READ streamIndex WRITE setStreamIndex NOTIFY streamIndexChanged)
    Q_PROPERTY(QString date MEMBER m_date NOTIFY dateChanged)
    Q_PROPERTY(QString beginTime READ beginTime WRITE setBeginTime NOTIFY beginTimeChanged)
    Q_PROPERTY(QString endTime READ endTime WRITE setEndTime NOTIFY endTimeChanged)
    Q_PROPERTY(QString durationText MEMBER m_durationText NOTIFY rangeChanged)
    Q_PROPERTY(bool rangeValid MEMBER m_rangeValid NOTIFY rangeChanged)
    Q_PROPERTY(QStringList formatModel MEMBER m_formatModel CONSTANT)
    Q_PROPERTY(int formatIndex READ formatIndex WRITE setFormatIndex NOTIFY formatIndexChanged)
    Q_PROPERTY(bool audioAvailable MEMBER m_audioAvailable NOTIFY formatIndexChanged)
    Q_PROPERTY(bool audioEnabled READ audioEnabled WRITE setAudioEnabled NOTIFY audioEnabledChanged)
    Q_PROPERTY(bool overlayEnabled READ overlayEnabled WRITE setOverlayEnabled NOTIFY overlayEnabledChanged)
    Q_PROPERTY(QStringList overlaySizeModel MEMBER m_sizeModel CONSTANT)
    Q_PROPERTY(int overlaySizeIndex READ overlaySizeIndex WRITE setOverlaySizeIndex NOTIFY overlaySizeIndexChanged)
    Q_PROPERTY(QString directory MEMBER m_directory NOTIFY directoryChanged)
    Q_PROPERTY(QString fileBaseName READ fileBaseName WRITE setFileBaseName NOTIFY fileBaseNameChanged)
    Q_PROPERTY(QString extension MEMBER m_extension NOTIFY formatIndexChanged)
    // The stream the controller keeps for each camera.
    Q_PROPERTY(QVariantList streamOfCamera MEMBER m_streamOfCamera)
public:
    using QObject::QObject;

    int cameraIndex() const { return m_cameraIndex; }
    // Choosing a camera also switches to the stream kept for it: with the list {0, 1}, camera 1
    // brings stream 1. That second change is the controller's own, so only cameraIndex is logged.
    // Both signals come after both fields are set, so a binding never reads the new camera with
    // the old stream.
    void setCameraIndex(int v)
    {
        record(QStringLiteral("cameraIndex"), QString::number(v));
        m_cameraIndex = v;
        // An index outside the list, such as -1 for no selection, must not reach at(), which
        // requires a valid position. The stream then stays as it was.
        if (v >= 0 && v < m_streamOfCamera.size())
            m_streamIndex = m_streamOfCamera.at(v).toInt();
        emit cameraIndexChanged();
        emit streamIndexChanged();
    }
    int streamIndex() const { return m_streamIndex; }
    // The choice is not written back to m_streamOfCamera, so selecting the camera again returns to
    // the stream in that list.
    void setStreamIndex(int v) { record(QStringLiteral("streamIndex"), QString::number(v)); m_streamIndex = v; emit streamIndexChanged(); }
    QString beginTime() const { return m_begin; }
    // A new begin time also renames the file: 13:20:15 gives CAM_132015, replacing any name typed
    // before. The rename is not logged as a fileBaseName write, so a test can tell it from an edit
    // made in the popup.
    void setBeginTime(const QString &v)
    {
        record(QStringLiteral("beginTime"), v);
        m_begin = v;
        emit beginTimeChanged();
        // remove changes the string it is called on, so it works on a copy of the constant
        // argument.
        m_name = QStringLiteral("CAM_") + QString(v).remove(QLatin1Char(':'));
        emit fileBaseNameChanged();
    }
    QString endTime() const { return m_end; }
    // Only the end time changes. Neither time setter works out the duration or checks the range; a
    // test gives those through setRange.
    void setEndTime(const QString &v) { record(QStringLiteral("endTime"), v); m_end = v; emit endTimeChanged(); }
    int formatIndex() const { return m_formatIndex; }
    // The signal also announces audioAvailable and extension, so their bindings are read again.
    // This setter does not derive them from the index; they keep the values they were given.
    void setFormatIndex(int v) { record(QStringLiteral("formatIndex"), QString::number(v)); m_formatIndex = v; emit formatIndexChanged(); }
    bool audioEnabled() const { return m_audio; }
    // Booleans are logged as words, so an entry reads audioEnabled=true. The value is taken even
    // while audioAvailable is false, which lets a test see whether the popup prevents such a
    // write.
    void setAudioEnabled(bool v) { record(QStringLiteral("audioEnabled"), v ? "true" : "false"); m_audio = v; emit audioEnabledChanged(); }
    bool overlayEnabled() const { return m_overlay; }
    void setOverlayEnabled(bool v) { record(QStringLiteral("overlayEnabled"), v ? "true" : "false"); m_overlay = v; emit overlayEnabledChanged(); }
    int overlaySizeIndex() const { return m_sizeIndex; }
    void setOverlaySizeIndex(int v) { record(QStringLiteral("overlaySizeIndex"), QString::number(v)); m_sizeIndex = v; emit overlaySizeIndexChanged(); }
    QString fileBaseName() const { return m_name; }
    // The name holds until the next write of beginTime, which builds a new one.
    void setFileBaseName(const QString &v) { record(QStringLiteral("fileBaseName"), v); m_name = v; emit fileBaseNameChanged(); }

    // Logged without an equals sign, which sets a call apart from a property write. No dialog
    // opens, and the directory stays as it is.
    Q_INVOKABLE void chooseDirectory() { m_writes << QStringLiteral("chooseDirectory"); emit writesChanged(); }
    // Records the request only; nothing is exported, and the times and range are not checked.
    Q_INVOKABLE void doExport() { m_writes << QStringLiteral("doExport"); emit writesChanged(); }
    Q_INVOKABLE void clearWrites() { m_writes.clear(); emit writesChanged(); }
    // Back to the values below, without a write.
    Q_INVOKABLE void reset()
    {
        // The fields are set directly, not through the setters, which would log each one, and
        // setBeginTime would build the name as well. The name CAM_132515 therefore has to be kept
        // in step with the begin time by hand.
        m_cameraIndex = 0;
        m_streamIndex = 0;
        m_begin = QStringLiteral("13:25:15");
        m_end = QStringLiteral("13:26:15");
        m_name = QStringLiteral("CAM_132515");
        m_audio = false;
        m_overlay = true;
        m_audioAvailable = true;
        m_rangeValid = true;
        m_durationText = QStringLiteral("Durée : 1 min 00 s");
        // The position is the camera and the value its stream, so camera 0 has stream 0 and camera
        // 1 has stream 1.
        m_streamOfCamera = QVariantList{0, 1};
        // The signals start only after all the fields are set, so a binding that reads several of
        // them sees the finished state.
        emit cameraIndexChanged();
        emit streamIndexChanged();
        emit beginTimeChanged();
        emit endTimeChanged();
        emit fileBaseNameChanged();
        emit audioEnabledChanged();
        emit overlayEnabledChanged();
        // Sent for audioAvailable, which shares this signal; the format index itself is not
        // changed by reset.
        emit formatIndexChanged();
        emit rangeChanged();
        // Has to come last: a bound control may answer one of the signals above by writing a value
        // back through a setter, and that entry must not be left in the log.
        clearWrites();
    }
    // Range, sound and the like as the controller would set them.
    Q_INVOKABLE void setRange(bool valid, const QString &text)
    {
        // Both values share one signal, so both are set before it is sent. The text is taken as
        // given and is not checked against the begin and end times.
        m_rangeValid = valid;
        m_durationText = text;
        emit rangeChanged();
    }
    // Announced by formatIndexChanged, the signal this property is declared with. audioEnabled
    // keeps its value, so sound can be switched on and unavailable at the same time.
    Q_INVOKABLE void setAudioAvailable(bool v) { m_audioAvailable = v; emit formatIndexChanged(); }

signals:
    void writesChanged();
    void cameraModelChanged();
    void cameraIndexChanged();
    void streamModelChanged();
    void streamIndexChanged();
    void dateChanged();
    void beginTimeChanged();
    void endTimeChanged();
    void rangeChanged();
    void formatIndexChanged();
    void audioEnabledChanged();
    void overlayEnabledChanged();
    void overlaySizeIndexChanged();
    void directoryChanged();
    void fileBaseNameChanged();
    void requestClose();

private:
    // The setters call this before they store the value, so a handler of writesChanged sees the
    // new entry while the property still reads the old value.
    void record(const QString &name, const QString &value)
    {
        m_writes << name + QLatin1Char('=') + value;
        emit writesChanged();
    }

    QStringList m_writes;
    QStringList m_cameraModel{QStringLiteral("CAM A"), QStringLiteral("CAM B")};
    int m_cameraIndex = 0;
    QStringList m_streamModel{QStringLiteral("Flux 1"), QStringLiteral("Flux 2")};
    int m_streamIndex = 0;
    QString m_date = QStringLiteral("2025-06-19");
    QString m_begin = QStringLiteral("13:25:15");
    QString m_end = QStringLiteral("13:26:15");
    // Fixed text that fits the times above: 13:25:15 to 13:26:15 is one minute.
    QString m_durationText = QStringLiteral("Durée : 1 min 00 s");
    bool m_rangeValid = true;
    // Declared constant and without a change signal, so bindings read the list once; it has to
    // keep its content while the popup is open.
    QStringList m_formatModel{QStringLiteral("H.264 (.mp4)"), QStringLiteral("H.265 (.mp4)"),
                              QStringLiteral("MJPEG (.avi)"), QStringLiteral("VP9 (.webm)"),
                              QStringLiteral("RAW (korvane format)")};
    int m_formatIndex = 0;
    bool m_audioAvailable = true;
    bool m_audio = false;
    bool m_overlay = true;
    QStringList m_sizeModel{QStringLiteral("Petit"), QStringLiteral("Moyen"), QStringLiteral("Grand"), QStringLiteral("XL")};
    int m_sizeIndex = 1;
    QString m_directory = QStringLiteral("/tmp/export");
    // Follows the pattern of setBeginTime: CAM_ and the begin time 13:25:15 without its colons.
    QString m_name = QStringLiteral("CAM_132515");
    QString m_extension = QStringLiteral(".mp4");
    // One entry for each camera in m_cameraModel, each a valid position in m_streamModel. A camera
    // added without an entry here would keep the stream of the camera chosen before it.
    QVariantList m_streamOfCamera{0, 1};
};
