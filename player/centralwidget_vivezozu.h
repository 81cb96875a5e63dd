#pragma once

#include <QWidget>

class WZ_Player_qmlpresentation;

// The page of the "VIVEZOZU" tab.
class Centralwidget_vivezozu : public QWidget
{
    Q_OBJECT
public:
    explicit Centralwidget_vivezozu(QWidget *parent = nullptr);

    WZ_Player_qmlpresentation *player = nullptr;
};
