/*
 * Builds rectangle zones; the default one has -1 for both ids.
 */
#include "wzrect.h"

WZRect::WZRect() : Shape(-1, -1) {}

WZRect::WZRect(int id, int camera_id, const QRectF &rect)
    : Shape(id, camera_id), m_rect(rect)
{
}
