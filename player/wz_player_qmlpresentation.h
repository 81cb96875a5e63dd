#pragma once

#include <QWidget>

// The local player of downloaded recordings.
class WZ_Player_qmlpresentation : public QWidget
{
    Q_OBJECT
public:
    explicit WZ_Player_qmlpresentation(QWidget *parent = nullptr);
};
