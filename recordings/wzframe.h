#pragma once

#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringView>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One line of a seek index: where one encoded block of a recording lies in its
// data file and what it holds. A plain value; readers keep it in QList lists.
//
// The lines of a file repeat their texts: the seven texts other than the
// timestamp sit in one block that copies of a record share until one of them
// is changed. A timestamp of up to 17 characters is kept in the record itself,
// so a record costs no allocation of its own.
class WZFrame
{
public:
    WZFrame() = default;
    // A record of `shape`'s texts and range flag with a 17-character stamp,
    // its byte count and offset.
    WZFrame(const WZFrame &shape, const char *stamp17, qint32 size, qint32 offset)
        : texts(shape.texts), stamp_size(StampSize), in_range(shape.in_range), size(size), offset(offset)
    {
        widen_stamp(reinterpret_cast<const uchar *>(stamp17));
    }

    QString get_timestamp() const
    {
        if (stamp_size < 0)
            return long_stamp;
        return stamp_size == 0 ? QStringLiteral("") : QString(reinterpret_cast<const QChar *>(stamp), stamp_size);
    }
    void set_timestamp(const QString &value)
    {
        if (value.isNull() || value.size() > StampSize) {
            long_stamp = value;
            stamp_size = -1;
            return;
        }
        long_stamp = QString();
        std::copy_n(value.utf16(), value.size(), stamp);
        stamp_size = qint8(value.size());
    }
    // The timestamp without a copy, valid while the record is unchanged.
    QStringView timestamp_view() const
    {
        return stamp_size < 0 ? QStringView(long_stamp) : QStringView(stamp, stamp_size);
    }

    QString get_streamid() const { return text(&Texts::streamid); }
    void set_streamid(const QString &value) { set_text(&Texts::streamid, value); }
    QString get_content_type() const { return text(&Texts::content_type); }
    void set_content_type(const QString &value) { set_text(&Texts::content_type, value); }
    QString get_framesize() const { return text(&Texts::framesize); }
    void set_framesize(const QString &value) { set_text(&Texts::framesize, value); }
    QString get_keyframe() const { return text(&Texts::keyframe); }
    void set_keyframe(const QString &value) { set_text(&Texts::keyframe, value); }
    QString get_filepath() const { return text(&Texts::filepath); }
    void set_filepath(const QString &value) { set_text(&Texts::filepath, value); }
    QString get_camera_name() const { return text(&Texts::camera_name); }
    void set_camera_name(const QString &value) { set_text(&Texts::camera_name, value); }
    QString get_stream_type() const { return text(&Texts::stream_type); }
    void set_stream_type(const QString &value) { set_text(&Texts::stream_type, value); }
    qint32 get_in_range() const { return in_range; }
    void set_in_range(qint32 value) { in_range = value; }
    qint32 get_size() const { return size; }
    void set_size(qint32 value) { size = value; }
    qint32 get_offset() const { return offset; }
    void set_offset(qint32 value) { offset = value; }

private:
    struct Texts : QSharedData
    {
        QString streamid;
        QString content_type;
        QString framesize;
        QString keyframe;
        QString filepath;
        QString camera_name;
        QString stream_type;
    };
    static constexpr int StampSize = 17;

    void widen_stamp(const uchar *from)
    {
#if defined(__SSE2__)
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i *>(stamp), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(stamp + 8), _mm_unpackhi_epi8(bytes, zero));
#else
        for (int i = 0; i < 16; ++i)
            stamp[i] = from[i];
#endif
        stamp[16] = from[16];
    }

    QString text(QString Texts::*field) const
    {
        const Texts *t = texts.constData();
        return t ? t->*field : QString();
    }
    // The same text (null or not alike) leaves the shared block as it is.
    void set_text(QString Texts::*field, const QString &value)
    {
        // Only constData() here: the other accessors of a non-const pointer copy a shared block.
        if (const Texts *t = texts.constData()) {
            const QString &now = t->*field;
            if (now.isNull() == value.isNull() && now == value)
                return;
        } else if (value.isNull()) {
            return;
        } else {
            texts.reset(new Texts);
        }
        texts.data()->*field = value;
    }

    QSharedDataPointer<Texts> texts;
    QString long_stamp; // a timestamp longer than StampSize, or none
    char16_t stamp[StampSize] = {};
    qint8 stamp_size = -1;
    qint32 in_range = 0;
    qint32 size = 0;
    qint32 offset = 0;
};
Q_DECLARE_TYPEINFO(WZFrame, Q_RELOCATABLE_TYPE);
