/*
 * Shows a modal form for one favourite and reports what the user entered and what differs from the
 * start; it stores nothing itself. The constructor keeps the starting values, builds the widgets,
 * styles them and then calls updateState, an order that matters because the last two steps use the
 * widgets. After that every edit leads back to updateState, which sets the hint, the error borders
 * and the save button. Once the box is accepted, the caller can read the getters and the matching
 * "changed" tests, which compare the current fields with the starting values.
 */
#include "favoriseditdialog.h"

#include "fusionstyle.h"
#include "http_singleton.h"
#include "safeurl.h"
#include "wztheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text is forced because a QLabel otherwise guesses the format and would render a name such
// as "<b>x</b>" as markup. The object name selects the rule in the style sheet of apply_style.
QLabel *plain_label(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(objectName);
    return label;
}

void add_separator(QVBoxLayout *layout, QWidget *parent)
{
    // The layout's own spacing is 0, so a separator takes exactly 16 + 1 + 16 = 33 pixels of
    // height.
    layout->addSpacing(16);
    auto *sep = new QFrame(parent);
    sep->setObjectName(QStringLiteral("sep"));
    sep->setFrameShape(QFrame::HLine);
    sep->setFixedHeight(1);
    layout->addWidget(sep);
    layout->addSpacing(16);
}

void add_section(QVBoxLayout *layout, const QString &title, QWidget *parent)
{
    layout->addWidget(plain_label(title, QStringLiteral("sectionTitle"), parent));
    layout->addSpacing(10);
}

// Style sheet rules that depend on an object name or a property are not evaluated again when these
// change; taking the style off and putting it back forces it.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

FavorisEditDialog::FavorisEditDialog(const FavorisEditData &data, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FavorisEditDialog"));
    setWindowTitle(tr("Modifier le favori"));
    setModal(true);
    m_initial_name = data.name;
    m_initial_address = data.address;
    m_initial_port = data.port;
    m_initial_auto = data.auto_connect;
    // Names are stored trimmed and case-folded, the form updateState compares with, so " Garage"
    // and "garage" count as the same name.
    for (const QString &other : data.other_names)
        m_taken_names.append(other.trimmed().toCaseFolded());
    build(data);
    apply_style();
    // Sets the save button and the hint for the untouched form. As m_edited is still false, an
    // empty name or address is not marked as an error yet.
    updateState();
}

QString FavorisEditDialog::subtitle_text(const FavorisEditData &data)
{
    QString text = data.address;
    // The server root needs both a scheme and an address. Without either, the bare address is
    // shown, and the login follows after a dash if there is one.
    if (!data.scheme.isEmpty() && !data.address.isEmpty())
        text = SafeUrl::serverRoot(data.scheme, data.address, data.port);
    if (!data.login.isEmpty())
        text += QStringLiteral(" \u2014 ") + data.login;
    return text;
}

void FavorisEditDialog::build(const FavorisEditData &data)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    auto *badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("headerBadge"));
    badge->setFixedSize(38, 38);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(QIcon(QStringLiteral(":/imgs/scanner/server.svg")).pixmap(20, 20));
    header->addWidget(badge);
    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    titles->addWidget(plain_label(tr("Modifier le favori"), QStringLiteral("headerTitle"), this));
    m_subtitle = plain_label(QString(), QStringLiteral("headerSubtitle"), this);
    // The font is set by hand because the text is measured before the style sheet is applied; its
    // 12 pixels must match the headerSubtitle rule there.
    QFont subtitleFont = m_subtitle->font();
    subtitleFont.setPixelSize(12);
    m_subtitle->setFont(subtitleFont);
    // The 466 pixels are the content width of 516 set by the strut below, less the badge of 38 and
    // the gap of 12. Changing one of these means changing this number as well. Cutting in the
    // middle keeps the start of the address and the login at the end visible.
    m_subtitle->setText(QFontMetrics(subtitleFont).elidedText(subtitle_text(data), Qt::ElideMiddle, 466));
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    layout->addLayout(header);
    add_separator(layout, this);

    add_section(layout, tr("IDENTIFICATION"), this);
    layout->addWidget(plain_label(tr("Nom affiché"), QStringLiteral("fieldLabel"), this));
    layout->addSpacing(6);
    m_name = new QLineEdit(data.name.trimmed(), this);
    m_name->setFixedHeight(32);
    m_name->setMaxLength(64);
    m_name->setPlaceholderText(tr("Nom affiché dans Lumora"));
    m_name->setAttribute(Qt::WA_MacShowFocusRect, false);
    layout->addWidget(m_name);
    layout->addSpacing(6);
    m_hint = plain_label(QString(), QStringLiteral("hint"), this);
    // The fixed height keeps the fields below from moving when the message changes.
    m_hint->setFixedHeight(18);
    layout->addWidget(m_hint);
    add_separator(layout, this);

    add_section(layout, tr("CONNEXION AU SERVEUR"), this);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->addWidget(plain_label(tr("Adresse"), QStringLiteral("fieldLabel"), this), 0, 0);
    grid->addWidget(plain_label(tr("Port"), QStringLiteral("fieldLabel"), this), 0, 1);
    m_address = new QLineEdit(data.address, this);
    m_address->setFixedHeight(32);
    m_address->setPlaceholderText(QStringLiteral("192.168.1.10") + tr(" ou ") + QStringLiteral("enregistreur.local"));
    m_address->setAttribute(Qt::WA_MacShowFocusRect, false);
    grid->addWidget(m_address, 1, 0);
    m_port = new QLineEdit(data.port, this);
    m_port->setFixedHeight(32);
    m_port->setFixedWidth(96);
    m_port->setAlignment(Qt::AlignCenter);
    m_port->setPlaceholderText(QStringLiteral("443"));
    // The field is the validator's parent and deletes it.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_port->setAttribute(Qt::WA_MacShowFocusRect, false);
    grid->addWidget(m_port, 1, 1);
    grid->addWidget(plain_label(tr("Identifiant"), QStringLiteral("fieldLabel"), this), 2, 0, 1, 2);
    // Extra height for the label row sets the login apart from the fields above it.
    grid->setRowMinimumHeight(2, 24);
    // The login is shown but cannot be changed here. It is a selectable label when it comes from a
    // key and a read-only field otherwise; the pointer stays null in the first case, which the tab
    // order below relies on.
    QLineEdit *loginEdit = nullptr;
    if (data.login_from_key) {
        auto *login = plain_label(data.login.isEmpty() ? QStringLiteral("\u2014") : data.login,
                                  QStringLiteral("infoValue"), this);
        login->setTextInteractionFlags(Qt::TextSelectableByMouse);
        login->setFixedHeight(32);
        grid->addWidget(login, 3, 0, 1, 2);
    } else {
        loginEdit = new QLineEdit(data.login, this);
        loginEdit->setReadOnly(true);
        loginEdit->setFixedHeight(32);
        loginEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
        // Puts the cursor at the start, so that a long login shows its beginning.
        loginEdit->setCursorPosition(0);
        grid->addWidget(loginEdit, 3, 0, 1, 2);
    }
    grid->setColumnStretch(0, 1);
    layout->addLayout(grid);
    add_separator(layout, this);

    add_section(layout, tr("ORGANISATION ET DÉMARRAGE"), this);
    layout->addWidget(plain_label(tr("Liste"), QStringLiteral("fieldLabel"), this));
    layout->addSpacing(6);
    m_group = new QComboBox(this);
    m_group->setFixedHeight(32);
    // setStyle does not take ownership, so the shared style object can serve several widgets.
    m_group->setStyle(FusionStyle::shared());
    // The first entry carries an empty string as its data, so "no list" reads as an empty group
    // whatever the translated label says.
    m_group->addItem(QObject::tr("Aucune"), QString());
    for (const QString &group : data.groups)
        m_group->addItem(group, group);
    int current = 0;
    if (!data.group.isEmpty()) {
        const int found = m_group->findData(data.group);
        // A group missing from the list falls back to the first entry, "no list".
        current = found >= 0 ? found : 0;
    }
    m_group->setCurrentIndex(current);
    // Read back from the combo and not from the data: after that fallback, the unknown group would
    // otherwise count as a change by the user.
    m_initial_group = m_group->currentData().toString();
    layout->addWidget(m_group);
    layout->addSpacing(14);
    m_auto = new QCheckBox(tr("Se connecter automatiquement au démarrage"), this);
    m_auto->setChecked(data.auto_connect);
    layout->addWidget(m_auto);
    layout->addSpacing(4);
    layout->addWidget(plain_label(tr("Un seul favori par jeu peut être lancé automatiquement."),
                                  QStringLiteral("hint"), this));
    add_separator(layout, this);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Annuler"), this);
    cancel->setObjectName(QStringLiteral("secondary"));
    cancel->setFixedHeight(34);
    // Stops the cancel button from taking over as the default when it gets the focus, so Enter
    // stays with the save button.
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    m_save = new QPushButton(tr("Enregistrer"), this);
    m_save->setObjectName(QStringLiteral("primary"));
    m_save->setFixedHeight(34);
    m_save->setDefault(true);
    m_save->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    // The strut gives the column a width of at least 516 pixels, which with the side margins of 22
    // makes a box 560 wide.
    layout->addStrut(516);
    // Ties the box to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    // The text fields share this handler. textEdited fires for the user's input and not for
    // setText, so m_edited means that someone has typed; from then on, empty fields are shown as
    // errors.
    auto edited = [this] {
        m_edited = true;
        updateState();
    };
    connect(m_name, &QLineEdit::textEdited, this, edited);
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        // Enter in the name field must respect the same conditions as the button, hence the check.
        if (m_save->isEnabled())
            accept();
    });
    connect(m_address, &QLineEdit::textEdited, this, edited);
    connect(m_port, &QLineEdit::textEdited, this, edited);
    // The box and the combo are connected after their starting values are set, so filling them
    // does not call updateState on a half-built form. They leave m_edited alone: picking another
    // list does not turn an empty name into an error.
    connect(m_auto, &QCheckBox::toggled, this, &FavorisEditDialog::updateState);
    connect(m_group, qOverload<int>(&QComboBox::currentIndexChanged), this, &FavorisEditDialog::updateState);

    QWidget *previous = m_name;
    // Each call links the last widget to the next and moves on, so the calls must stay in the
    // order the Tab key should follow.
    auto chain = [&previous](QWidget *next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    chain(m_address);
    chain(m_port);
    if (loginEdit)
        chain(loginEdit);
    chain(m_group);
    chain(m_auto);
    chain(cancel);
    chain(m_save);
    m_name->setFocus();
    // With the whole name selected, typing replaces it at once.
    m_name->selectAll();
}

void FavorisEditDialog::apply_style()
{
    setAttribute(Qt::WA_StyledBackground, true);
    QColor accent(Http_singleton::instance()->get_line_favorite_color());
    // A colour text that Qt cannot parse falls back to white.
    if (!accent.isValid())
        accent = QColor(QStringLiteral("#FFFFFF"));
    // Light accents get dark text. White has a lightness of 1.0 and gets #1A1A1A; pure red has 0.5
    // and gets white.
    const QString primaryText = accent.lightnessF() > 0.6 ? QStringLiteral("#1A1A1A") : QStringLiteral("#FFFFFF");
    const QString a = accent.name();
    QString sheet = QStringLiteral(
        "QDialog#FavorisEditDialog { background:@dialogBg; font-family:'Public Sans'; }"
        "QLabel { background:transparent; color:@textPrimary; font-size:13px; }"
        "QLabel#headerTitle { font-size:16px; font-weight:600; }"
        "QLabel#headerSubtitle { color:@textSecondary; font-size:12px; }"
        "QLabel#sectionTitle { color:@textSecondary; font-size:11px; font-weight:600; }"
        "QLabel#fieldLabel { color:@textSecondary; font-size:12px; }"
        "QLabel#infoValue { color:@textPrimary; font-size:13px; font-weight:500; padding:5px 0px; }"
        "QLabel#hint { color:@textSecondary; font-size:12px; }"
        "QLabel#error { color:@danger; font-size:12px; font-weight:500; }"
        "QLabel#headerBadge { background:rgba(@accentRgb,0.16); border-radius:10px; }"
        "QFrame#sep { background:@separator; border:none; max-height:1px; }"
        "QLineEdit { background:@surfaceInput; color:@textPrimary; border:1px solid @border; border-radius:6px; "
        "padding:5px 10px; font-size:13px; }"
        "QLineEdit:focus { border:1px solid @accent; }"
        "QLineEdit[readOnly=\"true\"] { background:@surfaceDisabled; color:@textDisabled; }"
        "QLineEdit[invalid=\"true\"] { border:1px solid @danger; }"
        "QComboBox { background:@surfaceInput; color:@textPrimary; border:1px solid @border; border-radius:6px; "
        "padding:5px 10px; font-size:13px; combobox-popup:0; }"
        "QComboBox:hover { border-color:@accent; }"
        "QComboBox::drop-down { border:none; width:26px; }"
        "QComboBox::down-arrow { image:url(:/imgs/scanner/caret-down.svg); width:12px; height:12px; }"
        "QComboBox QAbstractItemView { background:@surfaceInput; color:@textPrimary; "
        "selection-background-color:@selection; border:1px solid @border; outline:none; padding:4px; }"
        "QCheckBox { color:@textPrimary; font-size:13px; spacing:8px; background:transparent; }"
        "QCheckBox::indicator { width:16px; height:16px; border-radius:4px; border:1px solid @border; "
        "background:@surfaceInput; }"
        "QCheckBox::indicator:hover { border-color:@accent; }"
        "QCheckBox::indicator:checked { background:@accent; border-color:@accent; }"
        "QPushButton#secondary { background:@surfaceControl; color:@textPrimary; border:1px solid @border; "
        "border-radius:6px; font-size:13px; font-weight:500; padding:8px 18px; min-width:96px; }"
        "QPushButton#secondary:hover { background:@buttonHover; border-color:@accent; }"
        "QPushButton#secondary:pressed { background:@surfaceControl; }");
    // The numbered placeholders are filled on this piece alone, before it joins the rest.
    // darker(112) divides the brightness by 1.12 for hovering, and darker(125) by 1.25 for
    // pressing.
    sheet += QStringLiteral("QPushButton#primary { background:%1; color:%2; border:none; border-radius:6px; "
                            "font-size:13px; font-weight:600; padding:8px 18px; min-width:110px; }"
                            "QPushButton#primary:hover { background:%3; }"
                            "QPushButton#primary:pressed { background:%4; }")
                 .arg(a, primaryText, accent.darker(112).name(), accent.darker(125).name());
    sheet += QStringLiteral("QPushButton#primary:disabled { background:@surfaceDisabled; color:@textDisabled; }");
    // The "@" names are not style sheet syntax, so the complete sheet has to pass through
    // WzTheme::apply before Qt gets it.
    setStyleSheet(WzTheme::apply(sheet));
    // The sheet has no rule for the placeholder text, so its colour goes into the palette, once
    // for each state the field can be in.
    QPalette palette = m_name->palette();
    const QColor placeholder(WzTheme::color(QStringLiteral("placeholder")));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::PlaceholderText, placeholder);
    m_name->setPalette(palette);
}

// Derives the whole visible state from the current fields, so it can be called at any time after
// build and in any order of edits.
void FavorisEditDialog::updateState()
{
    const QString currentName = name();
    QString message;
    bool error = false;
    bool nameValid = true;
    // Before the first edit an empty name gets the neutral hint, although the save button is
    // already off.
    if (currentName.isEmpty() && m_edited) {
        message = tr("Saisissez un nom.");
        error = true;
        nameValid = false;
    } else if (!currentName.isEmpty() && m_taken_names.contains(currentName.toCaseFolded())) {
        // The comparison ignores case: with "Garage" taken, typing "GARAGE" brings up this
        // message.
        message = tr("Un autre favori porte déjà ce nom.");
        error = true;
    } else {
        message = tr("Ce nom n'est utilisé que par Lumora.");
    }
    // The label changes its look by switching between two object names that the style sheet knows,
    // which takes effect only with the repolish below.
    m_hint->setObjectName(error ? QStringLiteral("error") : QStringLiteral("hint"));
    m_hint->setText(message);
    repolish(m_hint);

    const bool nameInvalid = !nameValid;
    // An unset property reads as false, so a valid field is not touched on the first call. Later
    // calls repolish only when the state flips, not at every keystroke.
    if (m_name->property("invalid").toBool() != nameInvalid) {
        m_name->setProperty("invalid", nameInvalid);
        repolish(m_name);
    }
    const bool addressInvalid = address().isEmpty() && m_edited;
    if (m_address->property("invalid").toBool() != addressInvalid) {
        m_address->setProperty("invalid", addressInvalid);
        repolish(m_address);
    }
    const bool changed = nameChanged() || autoConnectChanged() || groupChanged() || endpointChanged();
    // Saving needs a name, an address and at least one real difference. Changing the port from 443
    // to 8443 enables the button, and typing 443 again disables it.
    m_save->setEnabled(!currentName.isEmpty() && !address().isEmpty() && changed);
}

QString FavorisEditDialog::name() const
{
    // Trimmed, so a name made of spaces counts as empty in updateState.
    return m_name->text().trimmed();
}

bool FavorisEditDialog::nameChanged() const
{
    // Case matters here, unlike in the test for taken names: "garage" to "Garage" is a change that
    // can be saved.
    return name() != m_initial_name;
}

QString FavorisEditDialog::address() const
{
    return m_address->text().trimmed();
}

QString FavorisEditDialog::port() const
{
    return m_port->text().trimmed();
}

bool FavorisEditDialog::endpointChanged() const
{
    // Address and port count as one endpoint, so a new value in either is enough.
    return address() != m_initial_address || port() != m_initial_port;
}

QString FavorisEditDialog::selectedGroup() const
{
    // Reads the entry's data and not its label, so the "no list" entry gives an empty string.
    return m_group->currentData(Qt::UserRole).toString();
}

bool FavorisEditDialog::groupChanged() const
{
    // Compares with the selection as it stood after build, so returning to the first choice counts
    // as unchanged.
    return selectedGroup() != m_initial_group;
}

bool FavorisEditDialog::isAutoConnect() const
{
    return m_auto->isChecked();
}

bool FavorisEditDialog::autoConnectChanged() const
{
    return isAutoConnect() != m_initial_auto;
}
