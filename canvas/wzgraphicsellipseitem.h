#pragma once

#include "wzgraphicsitem.h"

#include <QGraphicsEllipseItem>

// Hit-test geometry of an ellipse zone; never put in a scene.
class WZGraphicsEllipseItem : public QGraphicsEllipseItem, public WZGraphicsItem
{
public:
    using QGraphicsEllipseItem::QGraphicsEllipseItem;
};
