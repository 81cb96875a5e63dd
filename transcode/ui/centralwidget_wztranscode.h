#pragma once

#include <QWidget>

class WZ_Transcode_presentation;

// The page of the "TRANSMISSION VIDEO" tab; paints its style sheet.
class CentralWidget_WZTranscode : public QWidget
{
    Q_OBJECT
public:
    explicit CentralWidget_WZTranscode(QWidget *parent = nullptr);

    WZ_Transcode_presentation *m_presentation = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
};
