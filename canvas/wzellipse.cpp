/*
 * Builds ellipse zones; one made without arguments has -1 for both ids.
 */
#include "wzellipse.h"

WZEllipse::WZEllipse() : Shape(-1, -1) {}

WZEllipse::WZEllipse(int id, const QPoint &center, int radius_x, int radius_y, int camera_id)
    : Shape(id, camera_id), m_center(center), m_radius_x(radius_x), m_radius_y(radius_y)
{
}
