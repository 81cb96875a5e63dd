#pragma once

#include <QDialog>
#include <QString>

class IntegrityCheck;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// Shows the progress and the verdict of the integrity check of one day: the
// day, the recordings root, a progress bar with the file being verified, the
// result lines, and one button that stops the check while it runs and closes
// the dialog otherwise. Deletes itself when closed.
class IntegrityDialog : public QDialog
{
    Q_OBJECT
public:
    IntegrityDialog(QString recordings_root, QString day, QWidget *parent = nullptr);

    // Shows what the check reports, and stops it when the user asks.
    void follow(IntegrityCheck *check);

    QProgressBar *progress_bar() const { return progress; }
    QPushButton *button() const { return close_button; }
    // The result lines in order (the state line included once it exists).
    QStringList lines() const;
    // The style sheet of the result line with exactly that text, or a null text.
    QString line_style(const QString &text) const;

signals:
    void user_stopped();

public slots:
    void is_hash_file_found(bool found);
    void get_file_count(int count);
    void is_file_count_check(bool ok);
    void start_check();
    void begin_check_file(QString file);
    void end_check_file(QString file, bool ok);
    void end_check(bool ok);
    void handle_close_or_stop();

private:
    void add_line(const QString &text, const QString &style = QString());

    QProgressBar *progress = nullptr;
    QPushButton *close_button = nullptr;
    QVBoxLayout *messages = nullptr;
    QLabel *state_label = nullptr;
    QString root;
    QString day;
    qint32 total = 0;
    qint32 done = 0;
    bool stopped = false;
};
