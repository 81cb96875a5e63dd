#pragma once

#include "wzgraphicsitem.h"

#include <QGraphicsRectItem>

// Hit-test geometry of a rectangle zone; never put in a scene.
class WZGraphicsRectItem : public QGraphicsRectItem, public WZGraphicsItem
{
public:
    using QGraphicsRectItem::QGraphicsRectItem;
};
