/*
 * Describes a rectangle zone, set at construction and read through a getter.
 */
#pragma once

#include "shape.h"

#include <QRectF>

class WZRect : public Shape
{
    Q_OBJECT
public:
    WZRect();
    /* The camera id comes before the geometry here, but last in the ellipse and polygon
       constructors. */
    WZRect(int id, int camera_id, const QRectF &rect);

    QString type_name() const override { return QStringLiteral("rect"); }
    QRectF get_rect() const { return m_rect; }

private:
    QRectF m_rect;
};
