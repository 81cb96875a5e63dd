/*
 * Builds polygon zones; the default one has no points and -1 for both ids.
 */
#include "wzpolygon.h"

WZPolygon::WZPolygon() : Shape(-1, -1) {}

WZPolygon::WZPolygon(int id, const QPolygonF &points, int camera_id)
    : Shape(id, camera_id), m_polygon(points)
{
}
