#pragma once

#include "alarmviewerprompter.h"

// The standard save-file dialog (attached to no window) and message boxes.
class DialogAlarmViewerPrompter : public AlarmViewerPrompter
{
public:
    QString save_file_name(const QString &title, const QString &proposed, const QString &filter) override;
    void message(QMessageBox::Icon icon, const QString &title, const QString &text) override;
};
