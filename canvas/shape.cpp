/*
 * A zone starts without a QObject parent, so its creator has to delete it.
 */
#include "shape.h"

Shape::Shape(int id, int camera_id)
    : QObject(nullptr), m_id(id), m_camera_id(camera_id)
{
}
