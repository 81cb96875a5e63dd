#pragma once

#include <QDialog>

class DownloadBinary;

// The modal update dialog "Mise à jour".
class UpdateDialog : public QDialog
{
    Q_OBJECT
public:
    UpdateDialog(DownloadBinary *updater, QWidget *parent);

private:
    DownloadBinary *m_updater = nullptr;
};
