#include "logger.h"
#include "redact_secrets.h"

#include <QRegularExpression>

#include <array>

namespace {

struct MaskRule
{
    QRegularExpression pattern;
    QString replacement;
};

QRegularExpression caseless(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

using MaskRules = std::array<MaskRule, 8>;

// Applied in this order, each to the result of the one before. Never destroyed:
// threads may still log while the process exits.
const MaskRules &maskRules()
{
    static const MaskRules *const rules = new MaskRules{{
        // JSON members whose key names a secret; the quotes may be escaped once
        // (a JSON text inside a quoted debug line). The value may hold escapes.
        // The key is looked ahead, then taken whole: no backtracking inside it.
        {caseless(QStringLiteral(
             R"(\\?"((?=[A-Za-z0-9_]*(?:password|passwd|pwd|pass64|sessionid|session_id|session_auto_key|auto_key|token|secret))[A-Za-z0-9_]*+)\\?"\s*:\s*)"
             R"((?:\\"(?:[^"\\]|\\[^"\\]|\\\\(?:[^"\\]|\\.))*\\"|"(?:[^"\\]|\\.)*"|\\?"[^"\\]*\\?"))")),
         QStringLiteral(R"("\1":"***")")},
        // Query and form parameters.
        {caseless(QStringLiteral(
             R"(([?&](?:key|userkey|wzaccount64|wzaccount|password|password64|session_auto_key|auto_key|token|auth|pwd|passwd|phpsessid|wzvpndomain)=)[^&"\s\\]+)")),
         QStringLiteral(R"(\1***)")},
        // Session identifiers of 12 or more letters and digits.
        {caseless(QStringLiteral(
             R"(\b(session[ _]?id|session_auto_key|phpsessid)\b([\s:=]+)([A-Za-z0-9]{12,}))")),
         QStringLiteral(R"(\1\2***)")},
        // Long encoded values shortly after a user key or password word.
        {caseless(QStringLiteral(
             R"((userkey|user_pass64|pass64|user_password|wzaccount64)\b(.{0,16}?)\b([A-Za-z0-9+/=_-]{16,}))")),
         QStringLiteral(R"(\1\2***)")},
        // Session values after a label of the program's own lines
        // ("session value :: …", "session_auto_key : …"), whatever their letters.
        {caseless(QStringLiteral(
             R"(\b(session[ _]value|session[ _]key|session_auto_key|auto[ _]key)\b((?:\s*::\s*|\s*[:=]\s*|\s+))([^\s&"\\,;]{4,}))")),
         QStringLiteral(R"(\1\2***)")},
        // The access key of a User-Agent text.
        {caseless(QStringLiteral(R"(\b(access_key)([\s:=]+)([0-9a-f]{16,}))")),
         QStringLiteral(R"(\1\2***)")},
        // The password of a URL's user information: scheme://user:password@host.
        {caseless(QStringLiteral(
             R"(([a-z][a-z0-9+.\-]{0,31}://[^\s/?#@:"\\]*:)[^\s/?#"\\]+@)")),
         QStringLiteral(R"(\1***@)")},
        // Fields whose name ends in a secret word ("token", "x-auth-token",
        // "session_auto_key"), whatever form the line writes them in:
        // "name + value", "name - value", "name=value", "name: value" and the
        // same with the name and the value in quotes (JSON). A value may hold
        // commas (PHP session ids do), not the one before a JSON key.
        // "name :: " is a step of a line, not a field.
        {caseless(QStringLiteral(
             R"((?<![A-Za-z0-9_])(?<![A-Za-z0-9]-)((?:[A-Za-z0-9]+[_-])*))"
             R"((token|key|userkey|password|password64|passwd|pwd|pass|pass64|session|sessionid|session_id|sessid|)"
             R"(phpsessid|secret|wzaccount|wzaccount64))"
             R"(((?:\\?")?(?:\s+[+-]\s+|\s*=\s*|\s*(?<!:):(?!:)\s*)(?:\\?")?)(?:[^\s&"\\,;]|,(?!\\?"))+)")),
         QStringLiteral(R"(\1\2\3***)")},
    }};
    return *rules;
}

// Every word that one of the rules needs, so that no secret skips them.
bool mayHoldSecret(const QString &text)
{
    static const char *const words[] = {
        "key=", "password", "passwd", "pwd", "pass64", "session", "phpsessid", "wzvpndomain",
        "token", "wzaccount", "userkey", "secret", "auto_key", "auth=", "access_key", "key", "pass", "sessid",
    };
    for (const char *word : words) {
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return text.contains(QLatin1String("://")) && text.contains(QLatin1Char('@'));
}

constexpr int kMinEncoded = 16;

bool isBase64Char(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/'
           || u == '-' || u == '_';
}

// A run of Base64 long enough to carry a secret (a plain scan, no expression).
bool mayHoldEncoded(const QString &text)
{
    int run = 0;
    for (const QChar c : text) {
        if (isBase64Char(c) || c == QLatin1Char('%')) {
            if (++run >= kMinEncoded)
                return true;
        } else {
            run = 0;
        }
    }
    return false;
}

// Base64 (standard or URL-safe, padded or not, maybe percent-encoded).
const QRegularExpression &encodedRun()
{
    static const QRegularExpression *const pattern = new QRegularExpression(
        QStringLiteral(R"((?:[A-Za-z0-9_-]|\+|/|%2[BbFf]){16,}(?:=|%3[Dd]){0,2})"));
    return *pattern;
}

QString decodedText(const QString &run)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(run.toLatin1());
    for (const auto options : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
        const auto result = QByteArray::fromBase64Encoding(bytes, options | QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            continue;
        const QByteArray &decoded = *result;
        QString text = QString::fromUtf8(decoded);
        if (text.isEmpty() || text.contains(QChar::ReplacementCharacter))
            continue;
        bool printable = true;
        for (const QChar c : std::as_const(text)) {
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) {
                printable = false;
                break;
            }
        }
        if (printable)
            return text;
    }
    return {};
}

QString redactWithDepth(const QString &text, int depth);

// Base64 whose text holds a secret (a URL with a key, a JSON text with a
// session key) is masked as a whole: a part of it would still decode.
QString maskEncoded(const QString &text, int depth)
{
    if (depth > 2 || !mayHoldEncoded(text))
        return text;
    QString out;
    qsizetype last = 0;
    auto it = encodedRun().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString decoded = decodedText(m.captured(0));
        if (decoded.isEmpty())
            continue;
        if (!mayHoldSecret(decoded) && redactWithDepth(decoded, depth + 1) == decoded)
            continue;
        out += QStringView(text).mid(last, m.capturedStart(0) - last);
        out += QLatin1String("***");
        last = m.capturedEnd(0);
    }
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

QString applyRules(const QString &text)
{
    QString masked = text;
    for (const MaskRule &rule : maskRules())
        masked.replace(rule.pattern, rule.replacement);
    return masked;
}

QString redactWithDepth(const QString &text, int depth)
{
    QString masked = mayHoldSecret(text) ? applyRules(text) : text;
    return maskEncoded(masked, depth);
}

} // namespace

QString redactSecrets(const QString &text)
{
    return redactWithDepth(text, 0);
}

QString redactSecretsUnfiltered(const QString &text)
{
    return maskEncoded(applyRules(text), 0);
}
