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

using MaskRules = std::array<MaskRule, 6>;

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
        // The access key of a User-Agent text.
        {caseless(QStringLiteral(R"(\b(access_key)([\s:=]+)([0-9a-f]{16,}))")),
         QStringLiteral(R"(\1\2***)")},
        // The password of a URL's user information: scheme://user:password@host.
        {caseless(QStringLiteral(
             R"(([a-z][a-z0-9+.\-]{0,31}://[^\s/?#@:"\\]*:)[^\s/?#"\\]+@)")),
         QStringLiteral(R"(\1***@)")},
    }};
    return *rules;
}

// Every word that one of the rules needs, so that no secret skips them.
bool mayHoldSecret(const QString &text)
{
    static const char *const words[] = {
        "key=", "password", "passwd", "pwd", "pass64", "session", "phpsessid", "wzvpndomain",
        "token", "wzaccount", "userkey", "secret", "auto_key", "auth=", "access_key",
    };
    for (const char *word : words) {
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return text.contains(QLatin1String("://")) && text.contains(QLatin1Char('@'));
}

} // namespace

QString redactSecrets(const QString &text)
{
    return mayHoldSecret(text) ? redactSecretsUnfiltered(text) : text;
}

QString redactSecretsUnfiltered(const QString &text)
{
    QString masked = text;
    for (const MaskRule &rule : maskRules())
        masked.replace(rule.pattern, rule.replacement);
    return masked;
}
