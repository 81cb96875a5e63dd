/*
 * Builds complete answers and gives case-insensitive access to their headers. The json(),
 * notFound() and methodNotAllowed() builders all go through text(), which sets status, body and
 * content type and leaves the reason empty. The phrase is then looked up from the status at
 * sending time, so a status changed after building still gets a matching one.
 */
#include "simresponse.h"

#include <QJsonDocument>

SimResponse &SimResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Replacing in place keeps the header's position and its first spelling, and avoids a second
    // Content-Type when a caller overrides the one set by text().
    for (auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return *this;
        }
    }
    headers.append({name, value});
    return *this;
}

// Gives the first match, or an empty array when there is none; a header with an empty value looks
// the same.
QByteArray SimResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

SimResponse SimResponse::json(const QJsonObject &object, int status)
{
    return text(QJsonDocument(object).toJson(QJsonDocument::Compact), status, "application/json");
}

SimResponse SimResponse::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    SimResponse r;
    r.status = status;
    r.body = body;
    r.setHeader("Content-Type", contentType);
    return r;
}

SimResponse SimResponse::notFound()
{
    return text("<html><body><h1>404 Not Found</h1></body></html>\n", 404, "text/html; charset=utf-8");
}

SimResponse SimResponse::methodNotAllowed()
{
    return text("<html><body><h1>405 Method Not Allowed</h1></body></html>\n", 405,
                "text/html; charset=utf-8");
}

QByteArray SimResponse::reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    // Keeps the phrase non-empty for codes not listed: 418 is sent as "418 Status".
    default: return "Status";
    }
}
