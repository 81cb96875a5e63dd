#pragma once

#include <QObject>
#include <QString>

// The export formats a page may ask for: the codec key the export encodes
// with and the file extension. Unknown names (letter case counts) give empty
// texts, and so does the extension of "MPEG4_MAC", which no player of ours
// reads back: an export in that format is refused.
class VideoFormat : public QObject
{
    Q_OBJECT
public:
    VideoFormat();

    static QString get_codec(QString name);
    static QString get_extension(QString name);
};
