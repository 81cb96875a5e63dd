#pragma once

#include "ui_download_presentation.h"

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>

class DownloadPresentationModel;
class Presentation_Interface;

// The download window: rows in progress, succeeded and failed. It starts the
// waiting rows (two at a time) and replaces a row that ended by a finished copy
// in the succeeded or failed list.
class Download_presentation : public QWidget, public Ui::Download_presentation
{
    Q_OBJECT
public:
    Download_presentation();
    explicit Download_presentation(QWidget *parent);
    ~Download_presentation() override;

    void set_geometry(QRect rect);
    void add_item(Presentation_Interface *item);
    QList<Presentation_Interface *> items() const { return m_inProgress; }
    QList<Presentation_Interface *> succeeded_items() const { return m_succeeded; }
    QList<Presentation_Interface *> failed_items() const { return m_failed; }
    int active_downloads_count() const;
    int running_downloads_count() const;
    // "Oui" to cancelling the active downloads.
    static bool ask_cancel_downloads(QWidget *parent);

    // Tests answer the question in place of the message box.
    using CancelPrompter = std::function<bool(QWidget *parent)>;
    static void set_cancel_prompter(CancelPrompter prompter);

public slots:
    void update();
    void updateFromError(QString type);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class DownloadPresentationModel;
    void build();
    void move_to(Presentation_Interface *sender, Presentation_Interface *copy, QList<Presentation_Interface *> &target,
                 DownloadPresentationModel *model, EditTableView *view);
    void append_to(Presentation_Interface *copy, QList<Presentation_Interface *> &target,
                   DownloadPresentationModel *model, EditTableView *view);
    void connect_copy(Presentation_Interface *copy);
    void remove_in_progress(Presentation_Interface *row);
    int start_first_waiting();
    void update_headers();

    QList<Presentation_Interface *> m_inProgress;
    QList<Presentation_Interface *> m_succeeded;
    QList<Presentation_Interface *> m_failed;
    DownloadPresentationModel *m_downloadModel = nullptr;
    DownloadPresentationModel *m_successModel = nullptr;
    DownloadPresentationModel *m_errorModel = nullptr;
    QDateTime m_lastStart;
};
