/*
 * Fills Qt style sheets with the colours of one dark palette. A sheet names a colour as @role;
 * apply walks through the sheet once, looks each role up in the shared table and copies the text
 * between the tokens unchanged. The table and the expression are built on first use and then
 * shared by all calls.
 */
#include "wztheme.h"

#include "logger.h"

#include <QRegularExpression>

namespace {

// A role must be a letter followed by letters or digits, or tokenExpression cannot match it whole.
// The two Rgb roles repeat a colour as decimal numbers, for use inside rgba(): #2196F3 is
// 33,150,243. Change both forms together.
QHash<QString, QString> buildPalette()
{
    return {
        {QStringLiteral("textPrimary"), QStringLiteral("#f2f2f2")},
        {QStringLiteral("textSecondary"), QStringLiteral("#9aa0a6")},
        {QStringLiteral("textDisabled"), QStringLiteral("#6d6d6d")},
        {QStringLiteral("textOnAccent"), QStringLiteral("#ffffff")},
        {QStringLiteral("placeholder"), QStringLiteral("#777777")},
        {QStringLiteral("accent"), QStringLiteral("#2196F3")},
        {QStringLiteral("accentHover"), QStringLiteral("#1976D2")},
        {QStringLiteral("accentPressed"), QStringLiteral("#1565C0")},
        {QStringLiteral("accentRgb"), QStringLiteral("33,150,243")},
        {QStringLiteral("danger"), QStringLiteral("#e05656")},
        {QStringLiteral("dangerRgb"), QStringLiteral("224,86,86")},
        {QStringLiteral("panelBg"), QStringLiteral("#272727")},
        {QStringLiteral("dialogBg"), QStringLiteral("#262626")},
        {QStringLiteral("surfaceInput"), QStringLiteral("#1e1e1e")},
        {QStringLiteral("surfaceControl"), QStringLiteral("#2a2a2a")},
        {QStringLiteral("buttonHover"), QStringLiteral("#333333")},
        {QStringLiteral("surfaceList"), QStringLiteral("#1b1b1b")},
        {QStringLiteral("surfaceTrack"), QStringLiteral("#333333")},
        {QStringLiteral("surfaceDisabled"), QStringLiteral("#2b2b2b")},
        {QStringLiteral("rowHover"), QStringLiteral("#242424")},
        {QStringLiteral("selection"), QStringLiteral("#202f4e")},
        {QStringLiteral("iconButtonHover"), QStringLiteral("#3a3a3a")},
        {QStringLiteral("border"), QStringLiteral("#3a3a3a")},
        {QStringLiteral("separator"), QStringLiteral("#2c2c2c")},
        {QStringLiteral("scrollHandle"), QStringLiteral("#3a3a3a")},
        {QStringLiteral("scrollHandleHover"), QStringLiteral("#4d4d4d")},
    };
}

// The match is greedy, so @accentHover is read as one role and not as @accent followed by "Hover".
const QRegularExpression &tokenExpression()
{
    static const QRegularExpression expression(QStringLiteral("@([A-Za-z][A-Za-z0-9]*)"));
    return expression;
}

} // namespace

// The table lives until the program ends, so the returned reference can be kept.
const QHash<QString, QString> &WzTheme::palette()
{
    static const QHash<QString, QString> table = buildPalette();
    return table;
}

// An unknown role gives an empty string without a log line, unlike in apply.
QString WzTheme::color(const QString &role)
{
    return palette().value(role);
}

QString WzTheme::apply(const QString &styleSheet)
{
    // A sheet without tokens is returned as it is, which spares the scan and the copy.
    if (!styleSheet.contains(QLatin1Char('@')))
        return styleSheet;

    const QHash<QString, QString> &table = palette();
    QString out;
    out.reserve(styleSheet.size() + 64);
    // End of the last token handled. In "color:@accent;" the token spans 6 to 13: "color:" is
    // copied, then #2196F3, and the ";" from 13 on is added after the loop.
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = tokenExpression().globalMatch(styleSheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(styleSheet).mid(last, match.capturedStart() - last);
        const QString role = match.captured(1);
        const QString colour = table.value(role);
        // An unknown role is logged and stays in the sheet with its @, and the tokens after it are
        // still replaced. Inserted colours are not scanned again, as the matches run over the
        // input.
        if (!colour.isEmpty()) {
            out += colour;
        } else {
            logLine(QStringLiteral("[ERROR] WzTheme :: rôle inconnu '%1'").arg(role));
            out += match.capturedView();
        }
        last = match.capturedEnd();
    }
    out += QStringView(styleSheet).mid(last);
    return out;
}

QString WzTheme::dialogStyleSheet()
{
    // The template is kept, and its tokens are replaced at each call. The line edit and button
    // rules name no dialog, so they reach such widgets anywhere below the one given this sheet. A
    // button with the object name "danger" needs its own hover rule, because an object name
    // outranks the plain hover rule.
    static const QString sheet = QStringLiteral(
        "QMessageBox, QInputDialog, QFileDialog { background:@dialogBg; }"
        "QMessageBox QLabel, QInputDialog QLabel, QFileDialog QLabel   { color:@textPrimary; background:transparent; }"
        "QMessageBox QCheckBox, QInputDialog QCheckBox { color:@textPrimary; background:transparent; spacing:8px; }"
        "QMessageBox QCheckBox::indicator, QInputDialog QCheckBox::indicator { width:14px; height:14px;"
        " border:1px solid @textSecondary; border-radius:3px; background:@surfaceInput; }"
        "QMessageBox QCheckBox::indicator:checked, QInputDialog QCheckBox::indicator:checked"
        " { background:@accent; border:1px solid @accent; }"
        "QLineEdit { background:@surfaceInput; color:@textPrimary; border:1px solid @border;            border-radius:6px; padding:5px 10px; }"
        "QLineEdit:focus { border:1px solid @accent; }"
        "QPushButton { background:@surfaceControl; color:@textPrimary; border:1px solid @border;   border-radius:6px; padding:6px 16px; min-width:80px; font-weight:500; }"
        "QPushButton:hover { background:@buttonHover; border:1px solid @accent; }"
        "QPushButton#danger { background:transparent; color:@danger; border:1px solid @danger; }"
        "QPushButton#danger:hover { background:@danger; color:@textOnAccent;   border:1px solid @danger; }");
    return apply(sheet);
}
