#pragma once

#include <QFileDialog>
#include <QRegularExpression>

class QFileSystemWatcher;

// Chooser of a recordings root ("korvane_" and four groups of four hex digits):
// Qt's own directory dialog that accepts only such a folder, takes one on a
// double click instead of entering it, and lists home and the mounted media in
// its sidebar while it is open.
class WZFolderDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit WZFolderDialog(QWidget *parent = nullptr);

    // Runs the chooser modally; the chosen folder, or empty on cancel.
    static QString selectFolderFromDialog(QWidget *parent);
    static QString selectFolderFromDialog();

    // Hook for tests: called with every dialog once it is built, before it runs.
    using OpenHook = void (*)(WZFolderDialog *);
    static void setOpenHook(OpenHook hook);

public slots:
    void validateAndAccept();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillSidebar();
    void installSidebarDelegate();
    void startMediaWatch();

    QRegularExpression expression;
    QFileSystemWatcher *watcher = nullptr;
};
