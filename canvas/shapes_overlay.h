#pragma once

#include <QList>
#include <QObject>
#include <QString>

class Shape;

// The object a rebuild of a view's zones goes through; it holds nothing.
class Shapes_Overlay : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

// The zones of a zone text in the picture rectangle (x, y, width, height), as
// new objects that the caller owns.
QList<Shape *> read_shape_zones(Shapes_Overlay *overlay, const QString &text, int x, int y, int width,
                                int height);
