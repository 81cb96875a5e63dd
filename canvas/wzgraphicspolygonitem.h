#pragma once

#include "wzgraphicsitem.h"

#include <QGraphicsPolygonItem>

// Hit-test geometry of a polygon zone; never put in a scene.
class WZGraphicsPolygonItem : public QGraphicsPolygonItem, public WZGraphicsItem
{
public:
    using QGraphicsPolygonItem::QGraphicsPolygonItem;
};
