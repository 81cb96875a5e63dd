/*
 * Describes a polygon zone by its points, which are set at construction and handed out by value.
 */
#pragma once

#include "shape.h"

#include <QPolygonF>

class WZPolygon : public Shape
{
    Q_OBJECT
public:
    WZPolygon();
    WZPolygon(int id, const QPolygonF &points, int camera_id);

    QString type_name() const override { return QStringLiteral("polygon"); }
    QPolygonF get_polygon() const { return m_polygon; }

private:
    QPolygonF m_polygon;
};
