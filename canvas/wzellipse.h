/*
 * Describes an ellipse zone by its centre and two radii, set at construction and read through
 * getters.
 */
#pragma once

#include "shape.h"

#include <QPoint>

class WZEllipse : public Shape
{
    Q_OBJECT
public:
    /* Gives a centre at (0, 0) and zero radii. */
    WZEllipse();
    WZEllipse(int id, const QPoint &center, int radius_x, int radius_y, int camera_id);

    QString type_name() const override { return QStringLiteral("ellipse"); }
    QPoint get_center() const { return m_center; }
    int get_radius_x() const { return m_radius_x; }
    int get_radius_y() const { return m_radius_y; }

private:
    QPoint m_center;
    int m_radius_x = 0;
    int m_radius_y = 0;
};
