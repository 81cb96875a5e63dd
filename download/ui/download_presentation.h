#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>

class Presentation_Interface;
class QVBoxLayout;

// The download window: the rows of downloads in progress, finished and failed.
class Download_presentation : public QWidget
{
    Q_OBJECT
public:
    explicit Download_presentation(QWidget *parent = nullptr);

    void set_geometry(QRect rect);
    void add_item(Presentation_Interface *item);
    QList<Presentation_Interface *> items() const { return m_items; }
    int active_downloads_count() const;
    // "Oui" to cancelling the active downloads.
    bool ask_cancel_downloads(QWidget *parent);

    // Tests answer the question in place of the message box.
    using CancelPrompter = std::function<bool(QWidget *parent)>;
    static void set_cancel_prompter(CancelPrompter prompter);

private:
    QVBoxLayout *m_layout = nullptr;
    QList<Presentation_Interface *> m_items;
};
