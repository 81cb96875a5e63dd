#pragma once

#include <QByteArray>

// A body of `size` bytes whose pattern differs with `seed`.
inline QByteArray pattern_bytes(int seed, int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 31 + seed * 7) & 0xff);
    return out;
}
