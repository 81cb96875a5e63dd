#pragma once

#include <QWidget>

class WZ_Player_qmlpresentation;

// The page of the "VIVEZOZU" tab: holds the one player of its main window.
class Centralwidget_vivezozu : public QWidget
{
    Q_OBJECT
public:
    explicit Centralwidget_vivezozu(QWidget *parent = nullptr);

    // Set by the creator; the layout makes the player a child of this page.
    WZ_Player_qmlpresentation *m_player = nullptr;

protected:
    // Paints the style sheet's background.
    void paintEvent(QPaintEvent *event) override;
};
