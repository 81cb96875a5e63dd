/*
 * Constructs the QObject base; the accessors are inline in the header.
 */
#include "raw_video_files.h"

Raw_video_files::Raw_video_files(QObject *parent) : QObject(parent)
{
}
