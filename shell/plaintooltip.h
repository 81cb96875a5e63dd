#pragma once

#include <QString>
#include <QTextDocument>

// A tool tip for text from outside (page titles, deployer names): Qt shows a
// tool tip that looks like markup as rich text, so such text is escaped inside
// a rich-text paragraph and reads literally.
inline QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
