/*
 * Cuts a multipart body into its parts by plain byte searches for the boundary, and copies each
 * part's headers and bytes into a SimFormPart. A part that lacks its empty line or a following
 * marker ends the loop, and the parts collected so far are returned, so a truncated body gives a
 * shorter list and no error.
 */
#include "simformparts.h"

QList<SimFormPart> simFormParts(const QByteArray &contentType, const QByteArray &body)
{
    QList<SimFormPart> out;
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return out;
    QByteArray boundary = contentType.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray marker = "--" + boundary;
    int pos = body.indexOf(marker);
    while (pos >= 0) {
        pos += marker.size();
        if (body.mid(pos, 2) == "--")
            break;
        const int head_end = body.indexOf("\r\n\r\n", pos);
        // The CRLF before a marker belongs to the delimiter, so it is searched for together with
        // the marker and stays out of the part's body.
        const int next = body.indexOf("\r\n" + marker, pos);
        if (head_end < 0 || next < 0 || head_end > next)
            break;
        SimFormPart p;
        for (const QByteArray &line : body.mid(pos, head_end - pos).split('\n')) {
            const QByteArray t = line.trimmed();
            const int colon = t.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = t.left(colon).trimmed().toLower();
            const QByteArray value = t.mid(colon + 1).trimmed();
            if (name == "content-disposition")
                p.disposition = value;
            else if (name == "content-type")
                p.contentType = value;
        }
        const int name_at = p.disposition.indexOf("name=\"");
        if (name_at >= 0) {
            const int name_end = p.disposition.indexOf('"', name_at + 6);
            if (name_end > 0)
                p.name = QString::fromLatin1(p.disposition.mid(name_at + 6, name_end - name_at - 6));
        }
        p.body = body.mid(head_end + 4, next - head_end - 4);
        out.append(p);
        // Skips just that CRLF: pos lands on the next marker, which the top of the loop steps
        // over.
        pos = next + 2;
    }
    return out;
}
