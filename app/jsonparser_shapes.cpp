#include "jsonparser.h"

#include "wzellipse.h"
#include "wzpolygon.h"
#include "wzrect.h"

#include <QJsonValue>
#include <QPolygonF>

#include <limits>

namespace {

int clamp_to_int(qint64 v)
{
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return int(v);
}

// v thousandths of size, truncated toward zero; 64-bit so that no product overflows.
int scale(int v, int size)
{
    return clamp_to_int(qint64(v) * qint64(size) / 1000);
}

int place(int origin, int v, int size)
{
    return clamp_to_int(qint64(origin) + qint64(scale(v, size)));
}

int shape_id(const QJsonObject &shape)
{
    const QString text = JSONparser::read_text(shape, QStringLiteral("id"));
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const int id = text.toInt(&ok, 10);
    return ok ? id : 0;
}

int point_part(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

QList<Shape *> JSONparser::parse_shapes(const QString &text, int x0, int y0, int width, int height)
{
    QList<Shape *> shapes;
    if (text.isEmpty())
        return shapes;

    const QJsonArray list = read_array(parse_json_object(text), QStringLiteral("wzshapes"));
    for (const QJsonValue &element : list) {
        const QJsonObject shape = element.toObject();
        const int id = shape_id(shape);
        const QString type = read_text(shape, QStringLiteral("type"));
        const int cam_id = read_int(shape, QStringLiteral("camId"), -1);
        const QJsonObject coord = read_object(shape, QStringLiteral("coord"));

        if (type == QLatin1String("polygon")) {
            const QString points = read_text(coord, QStringLiteral("points"));
            if (points.isEmpty())
                continue;
            QPolygonF polygon;
            const QStringList pieces = points.split(QLatin1Char(' '), Qt::KeepEmptyParts);
            for (const QString &piece : pieces) {
                const QStringList parts = piece.split(QLatin1Char(','), Qt::KeepEmptyParts);
                if (parts.size() < 2)
                    continue; // no y: not a point
                polygon.append(QPointF(place(x0, point_part(parts.at(0)), width),
                                       place(y0, point_part(parts.at(1)), height)));
            }
            if (polygon.isEmpty())
                continue;
            shapes.append(new WZPolygon(id, polygon, cam_id));
        } else if (type == QLatin1String("rect")) {
            const QRectF rect(place(x0, read_int(coord, QStringLiteral("x"), 0), width),
                              place(y0, read_int(coord, QStringLiteral("y"), 0), height),
                              scale(read_int(coord, QStringLiteral("width"), 0), width),
                              scale(read_int(coord, QStringLiteral("height"), 0), height));
            shapes.append(new WZRect(id, cam_id, rect));
        } else if (type == QLatin1String("ellipse")) {
            const QPoint center(place(x0, read_int(coord, QStringLiteral("cx"), 0), width),
                                place(y0, read_int(coord, QStringLiteral("cy"), 0), height));
            shapes.append(new WZEllipse(id, center, scale(read_int(coord, QStringLiteral("rx"), 0), width),
                                        scale(read_int(coord, QStringLiteral("ry"), 0), height), cam_id));
        }
    }
    return shapes;
}
