/*
 * Keeps the state of an export form as Qt properties with change signals, so that an interface can
 * bind to it. Input comes through setupExport(), the property setters and the two public slots;
 * results leave as signals, with progress and end passed on under the same names ff_export uses.
 * Camera, stream, format and overlay size are each chosen by an index beside a list of texts.
 * Values that follow from another choice, such as the extension, share its change signal, so a
 * change made without that signal leaves bound views out of date.
 */
#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class ExportPrompter;
class ff_export;

// One row of the export format table.
struct ExportFormat
{
    QString label;
    QString encoder;
    // Carries its leading dot: getAudioAvailable() compares the whole text with ".mp4", so a row
    // holding "mp4" would offer no sound.
    QString extension;
    QString tag;
};

// The back end of the player's export popup: the choices it shows, their
// checks, the recording files that cover the range, and the start of the job.
// A re-encoding job leaves through video_job_ready(), on which the application
// object builds its progress row for the main window. Questions go through a
// prompter (standard dialogs unless another is installed).
class ExportController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList cameraModel READ getCameraModel NOTIFY cameraModelChanged)
    Q_PROPERTY(int cameraIndex READ getCameraIndex WRITE setCameraIndex NOTIFY cameraIndexChanged)
    Q_PROPERTY(QStringList streamModel READ getStreamModel NOTIFY streamModelChanged)
    Q_PROPERTY(int streamIndex READ getStreamIndex WRITE setStreamIndex NOTIFY streamIndexChanged)
    Q_PROPERTY(QString date READ getDate NOTIFY dateChanged)
    Q_PROPERTY(QString beginTime READ getBeginTime WRITE setBeginTime NOTIFY beginTimeChanged)
    Q_PROPERTY(QString endTime READ getEndTime WRITE setEndTime NOTIFY endTimeChanged)
    Q_PROPERTY(QString durationText READ getDurationText NOTIFY rangeChanged)
    Q_PROPERTY(bool rangeValid READ getRangeValid NOTIFY rangeChanged)
    Q_PROPERTY(QStringList formatModel READ getFormatModel CONSTANT)
    Q_PROPERTY(int formatIndex READ getFormatIndex WRITE setFormatIndex NOTIFY formatIndexChanged)
    Q_PROPERTY(bool audioAvailable READ getAudioAvailable NOTIFY formatIndexChanged)
    Q_PROPERTY(bool audioEnabled READ getAudioEnabled WRITE setAudioEnabled NOTIFY audioEnabledChanged)
    Q_PROPERTY(bool overlayEnabled READ getOverlayEnabled WRITE setOverlayEnabled NOTIFY overlayEnabledChanged)
    Q_PROPERTY(QStringList overlaySizeModel READ getOverlaySizeModel CONSTANT)
    Q_PROPERTY(int overlaySizeIndex READ getOverlaySizeIndex WRITE setOverlaySizeIndex NOTIFY overlaySizeIndexChanged)
    Q_PROPERTY(QString directory READ getDirectory NOTIFY directoryChanged)
    Q_PROPERTY(QString fileBaseName READ getFileBaseName WRITE setFileBaseName NOTIFY fileBaseNameChanged)
    Q_PROPERTY(QString extension READ getExtension NOTIFY formatIndexChanged)
public:
    explicit ExportController(QObject *parent = nullptr);
    // Must be defined where ExportPrompter is a complete type, since destroying the unique_ptr
    // member deletes the prompter; a defaulted body in this header would not compile with the
    // forward declaration alone.
    ~ExportController() override;

    static const QList<ExportFormat> &formats();
    static const ExportFormat &findExportFormat(const QString &text);

    // Takes ownership; null restores the standard dialogs.
    void set_prompter(ExportPrompter *prompter);

    void setupExport(const QList<QFileInfo> &files, int camera_id, const QString &stream_id,
                     const QString &day_folder, const QString &timestamp);

    QStringList getCameraModel() const { return cameraModel; }
    int getCameraIndex() const { return cameraIndex; }
    void setCameraIndex(int value);
    QStringList getStreamModel() const { return streamModel; }
    int getStreamIndex() const { return streamIndex; }
    void setStreamIndex(int value);
    QString getDate() const { return date; }
    QString getBeginTime() const { return beginTime; }
    void setBeginTime(const QString &value);
    QString getEndTime() const { return endTime; }
    void setEndTime(const QString &value);
    QString getDurationText() const;
    bool getRangeValid() const;
    QStringList getFormatModel() const;
    int getFormatIndex() const { return formatIndex; }
    void setFormatIndex(int value);
    // Follows the format alone and says nothing about whether the recordings hold sound. With
    // ".mp4" selected it is true, with ".avi" false; the comparison is case-sensitive, so ".MP4"
    // is false too.
    bool getAudioAvailable() const { return getExtension() == QLatin1String(".mp4"); }
    // The stored choice, returned as it is even when getAudioAvailable() is false, so code that
    // needs to know whether sound applies has to ask both.
    bool getAudioEnabled() const { return audioEnabled; }
    void setAudioEnabled(bool value);
    bool getOverlayEnabled() const { return overlayEnabled; }
    void setOverlayEnabled(bool value);
    QStringList getOverlaySizeModel() const;
    int getOverlaySizeIndex() const { return overlaySizeIndex; }
    void setOverlaySizeIndex(int value);
    QString getDirectory() const;
    QString getFileBaseName() const { return fileBaseName; }
    void setFileBaseName(const QString &value);
    // Asks currentFormat() at each call instead of keeping a copy, which is why extension and
    // audioAvailable are both notified by formatIndexChanged.
    QString getExtension() const { return currentFormat().extension; }

    QString stream_id() const { return streamId; }
    int camera_id() const { return cameraId; }
    // Returns a list by value: later changes to the controller's files do not reach a list already
    // handed out.
    QList<QFileInfo> camera_files() const { return cameraFiles; }
    QString default_file_name() const;
    QString output_path() const;
    // The complete base name of the camera file that holds key ("HHmmss").
    QString range_file(const QString &key, bool for_end) const;
    static QString last_seek_timestamp(const QString &seek_path);
    QString size_word() const;

public slots:
    void chooseDirectory();
    bool doExport();

signals:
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
    void valueChanged(int value);
    void endingsignal();
    // An ExportOutcome (its number, as the export box takes it).
    void error(int code);
    // A configured re-encoding job for the file at path; the receiver owns it.
    void video_job_ready(ff_export *job, const QString &path);

private slots:
    // Relays the number unchanged as the controller's own signal, so a view can stay connected to
    // this object whichever job reports.
    void getvalueChanged(int value) { emit valueChanged(value); }
    void getendingsignal() { emit endingsignal(); }

private:
    const ExportFormat &currentFormat() const;
    void rebuildStreams();
    void regenerateFileName();
    int resolveCamera() const;
    static qint64 start_of(const QFileInfo &file);

    QList<QFileInfo> dayFiles;
    int cameraId = -1;
    QString streamId;
    QString dayFolder;
    QDateTime startStamp;
    QHash<int, QString> cameraNames;
    QList<QFileInfo> cameraFiles;
    QStringList cameraModel;
    QList<int> cameraIds;
    int cameraIndex = 0;
    QStringList streamModel;
    QStringList streamIds;
    int streamIndex = 0;
    QString date;
    QString beginTime;
    QString endTime;
    int formatIndex = 0;
    bool audioEnabled = false;
    bool overlayEnabled = true;
    // Counts from 0, so the initial selection is the second entry of the overlay size list.
    int overlaySizeIndex = 1;
    QString fileBaseName;
    QString directory;
    QString settingsOrganisation = QStringLiteral("Korvane");
    QString settingsApplication = QStringLiteral("VIVezozu");
    // Owned here alone and deleted with the controller; replacing it destroys the prompter before
    // it, so no outside pointer to it may be kept.
    std::unique_ptr<ExportPrompter> prompter;
};
