#pragma once

#include <QImage>
#include <QMainWindow>
#include <QString>

class AlarmViewerPrompter;
class QLabel;
class QMenu;
class QScrollArea;

// A top-level window showing one still of the local player, an alarm picture
// or a snapshot of the playing video, which the user may save as a JPEG file.
// The window deletes itself when closed.
class AlarmViewer : public QMainWindow
{
    Q_OBJECT
public:
    // A snapshot: the image and its name (the displayed frame's time + ".jpg").
    AlarmViewer(const QImage &image, const QString &name);
    // An alarm picture from its thumbnail's path and file name, and the camera
    // text of the player; the full-size picture beside the thumbnail is shown.
    AlarmViewer(const QString &picture_path, const QString &file_name, const QString &camera);

    // The file name proposed when saving an alarm picture.
    static QString alarm_register_name(const QString &file_name, const QString &camera);
    // Installs the prompter of every viewer; null restores the standard dialogs.
    static void set_prompter(AlarmViewerPrompter *prompter);

    QString register_name() const { return registerName; }
    QString source_path() const { return sourcePath; }
    QString loaded_name() const { return loadedName; }
    QPixmap shown_pixmap() const;

public slots:
    void fitToWindow();
    void save();

private:
    void build_window();
    bool load_image(const QImage &picture, const QString &name);
    bool write_to(const QString &path) const;

    QLabel *imageLabel = nullptr;
    QScrollArea *scrollArea = nullptr;
    double scaleFactor = 1.0;
    QString loadedName;
    QString sourcePath;
    QImage image;
    QString registerName;
    QMenu *fileMenu = nullptr;
};
