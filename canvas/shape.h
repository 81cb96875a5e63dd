#pragma once

#include <QObject>
#include <QString>

// A clickable zone laid over a video picture, in view pixels.
class Shape : public QObject
{
    Q_OBJECT
public:
    Shape(int id, int camera_id);

    virtual QString type_name() const = 0;
    virtual int camera_id() const { return m_camera_id; }
    int get_id() const { return m_id; }

private:
    int m_id;
    int m_camera_id;
};
