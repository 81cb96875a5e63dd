// The start page: construction, building of the page, bottom bar, search,
// favourites-set combo and sizing.
#include "mainconnectionwidget.h"

#include "combocurrentcheckdelegate.h"
#include "connectiontest.h"
#include "dropablescrollarea.h"
#include "fusionstyle.h"
#include "globalfavoritesmanagement.h"
#include "http_singleton.h"
#include "logger.h"
#include "serveurconnectionwidget.h"
#include "settings.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds the start page inside a central child widget and keeps it in step with the window size
// and the stored favourites sets. ensureUiBuilt() creates what is missing and stacks it in one
// vertical layout; the constructor, set_window_size() and refreshUi() go through it. Typing in the
// search box and resizing restart single-shot timers that end in reload_tables_favoris(). The sets
// combo and the two icon buttons act on one GlobalFavoritesManagement, whose refresh() signal
// comes back to refreshUi().
const char kSearchStyle[] =
    "QLineEdit { background:#2A2A2A; color:#FFFFFF; border:1px solid #3A3A3A; border-radius:6px; padding:4px 10px; "
    "margin:2px; margin-left:10px; }QLineEdit:focus { border:1px solid #2196F3; }";
const char kTextButtonStyle[] =
    "QPushButton { background:#2A2A2A; color:#E0E0E0; border:1px solid #3A3A3A; border-radius:6px; font-size:13px; "
    "font-weight:500; padding:7px 14px; margin:2px; margin-left:10px; }QPushButton:hover   { background:#333333; "
    "border:1px solid #2196F3; color:#FFFFFF; }QPushButton:pressed { background:#2A2A2A; }";
const char kIconButtonStyle[] =
    "QPushButton { background:#2A2A2A; border:1px solid #3A3A3A; border-radius:6px; }QPushButton:hover { "
    "background:rgba(33,150,243,0.16); border:1px solid #2196F3; }QToolTip { border:1px solid #3A3A3A; "
    "background-color:#262626; color:#FFFFFF; }";
// "combobox-popup:0": a plain list under the box; the style's menu-like list
// draws light margins above and below the items.
const char kComboStyle[] =
    "QComboBox { background:#2A2A2A; color:#FFFFFF; border:1px solid #3A3A3A; border-radius:6px; padding:4px 10px; "
    "font-size:13px; margin:2px; margin-left:10px; combobox-popup:0; }QComboBox:hover { border:1px solid #2196F3; "
    "}QComboBox::drop-down { subcontrol-origin:padding; subcontrol-position:center right; border:0px; width:22px; "
    "}QComboBox::down-arrow { image:url(:/imgs/arrow_down_white.png); width:10px; height:10px; }"
    "QComboBox QAbstractItemView { background:#262626; color:#FFFFFF; border:1px solid #3A3A3A; "
    "selection-background-color:#2196F3; selection-color:#FFFFFF; outline:0px; }QComboBox QAbstractItemView::item { "
    "min-height:26px; padding:2px 8px; }";

} // namespace

// The add-line and sub-line rules shrink the arrow buttons to nothing, and the 24-pixel minimum
// keeps the handle from becoming tiny in a long list.
QString MainConnectionWidget::scroll_bar_style()
{
    return QStringLiteral(
        "QScrollBar:vertical { background:transparent; width:10px; margin:0px; border:0px; }"
        "QScrollBar::handle:vertical { background:#4A4A4A; min-height:24px; border-radius:5px; }"
        "QScrollBar::handle:vertical:hover { background:#5A5A5A; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height:0px; background:none; border:0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background:none; }"
        "QScrollBar:horizontal { background:transparent; height:10px; margin:0px; border:0px; }"
        "QScrollBar::handle:horizontal { background:#4A4A4A; min-width:24px; border-radius:5px; }"
        "QScrollBar::handle:horizontal:hover { background:#5A5A5A; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width:0px; background:none; border:0px; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background:none; }");
}

// m_central must exist before ensureUiBuilt(), which gives up without it. The width and height
// stored here stay in force during that first build, since -1, -1 means no new size.
MainConnectionWidget::MainConnectionWidget(int width, int height)
    : QWidget(nullptr), m_window_width(width), m_window_height(height)
{
    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("central"));
    m_central->setAcceptDrops(true);
    m_central->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *own = new QVBoxLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->setSpacing(0);
    own->addWidget(m_central);

    m_connection_test = new ConnectionTest;
    m_connection_test->setParent(this);
    m_connection_test->set_offer_save_certificate(true);

    m_relayout_timer = new QTimer(this);
    m_relayout_timer->setSingleShot(true);
    connect(m_relayout_timer, &QTimer::timeout, this, &MainConnectionWidget::reload_tables_favoris);

    ensureUiBuilt(-1, -1, true);
    QTimer::singleShot(0, this, &MainConnectionWidget::reload_tables_favoris);
}

// The manager is created without a parent, so Qt does not delete it with the page. Deleting a null
// pointer, if none was made, does nothing.
MainConnectionWidget::~MainConnectionWidget()
{
    delete m_global_favorites_manager;
}

// Integer division drops a part column: 540 gives (540 - 20) / 260 = 2, 799 still gives 2 and 800
// gives 3. At 539 and below the result is 1, so it is never 0.
int MainConnectionWidget::column_count(int width)
{
    return width > 539 ? (width - 20) / 260 : 1;
}

// The parts are held in QPointers, which turn null when a widget is destroyed, so a repeated call
// builds just what is gone. The order matters: the layout first, then the widgets, then their
// placing, and the combo after the bar that holds it. doRelayout asks for a relayout even when the
// size is unchanged.
void MainConnectionWidget::ensureUiBuilt(int width, int height, bool doRelayout)
{
    logLine(QStringLiteral("[INFO] Main connection page :: ensureUiBuilt ") + QString::number(width)
            + QLatin1Char('x') + QString::number(height));
    bool sizeChanged = false;
    // Both values must be positive to count as a size; with -1, -1 the stored size is kept and
    // sizeChanged stays false.
    if (width > 0 && height > 0) {
        sizeChanged = width != m_window_width || height != m_window_height;
        m_window_width = width;
        m_window_height = height;
    }
    if (!m_central)
        return;

    if (!m_main_layout) {
        QLayout *existing = m_central->layout();
        // A widget can hold one layout only. A vertical box found on m_central is taken over;
        // another kind ends the build here, because a second layout could not be installed beside
        // it.
        if (auto *box = qobject_cast<QVBoxLayout *>(existing)) {
            m_main_layout = box;
        } else if (existing) {
            logLine(QStringLiteral("[ERROR] centralWidget already has a non-VBox layout (%1). Refusing to delete it. "
                                   "Fix caller/constructor invariants.")
                        .arg(QString::fromLatin1(existing->metaObject()->className())));
            return;
        } else {
            m_main_layout = new QVBoxLayout(m_central);
            m_main_layout->setSpacing(0);
            m_main_layout->setContentsMargins(0, 0, 0, 0);
        }
    }
    m_central->setObjectName(QStringLiteral("central"));
    m_central->setAcceptDrops(true);
    apply_background();

    if (!m_serveur_widget) {
        m_serveur_widget = new ServeurConnectionWidget(m_central);
        using S = ServeurConnectionWidget;
        using P = MainConnectionWidget;
        connect(m_serveur_widget, qOverload<QString, QString, bool>(&S::trigger), this,
                qOverload<QString, QString, bool>(&P::connect_url));
        connect(m_serveur_widget, qOverload<QString, QString, QString, bool>(&S::trigger), this,
                qOverload<QString, QString, QString, bool>(&P::connect_url));
        connect(m_serveur_widget, qOverload<QString, QString, bool, QString, bool>(&S::trigger), this,
                qOverload<QString, QString, bool, QString, bool>(&P::connect_url));
        connect(m_serveur_widget, qOverload<QString, QString, QString, bool, QString, bool>(&S::trigger), this,
                qOverload<QString, QString, QString, bool, QString, bool>(&P::connect_url));
        connect(m_serveur_widget, &S::beginConnect, this, &P::_begin_connect);
        connect(m_serveur_widget, &S::stopConnect, this, &P::_stop_connect);
        m_serveur_widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_serveur_widget->setFixedHeight(125);
    }

    if (!m_scroll_area) {
        m_scroll_area = new DropableScrollArea(m_central);
        m_scroll_area->set_page(this);
        m_scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll_area->setWidgetResizable(true);
        m_scroll_area->setAcceptDrops(true);
        m_scroll_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_scroll_area->setMinimumHeight(0);
        m_scroll_area->setStyleSheet(QStringLiteral("background-color:transparent; border:0px;"));
        // The sheet just set has no selector and so reaches the child widgets too. Each bar gets
        // its own sheet, which wins over the parent's.
        m_scroll_area->verticalScrollBar()->setStyleSheet(scroll_bar_style());
        m_scroll_area->horizontalScrollBar()->setStyleSheet(scroll_bar_style());
        connect(m_scroll_area, &DropableScrollArea::change_favoris_group, this,
                &MainConnectionWidget::change_favoris_group);
    } else if (m_scroll_area->parentWidget() != m_central) {
        m_scroll_area->setParent(m_central);
    }

    // The scroll area owns this widget, which owns its layout. If the area is destroyed, all three
    // pointers turn null and both blocks run again on the next call.
    if (!m_content_widget) {
        m_content_widget = new QWidget;
        m_content_widget->setStyleSheet(
            QStringLiteral("QWidget { background-color:transparent; border:0px; border-image: transparent;}"));
        m_list_layout = new QVBoxLayout(m_content_widget);
        m_list_layout->setAlignment(Qt::AlignTop);
        m_list_layout->setSpacing(10);
        m_list_layout->setContentsMargins(0, 0, 0, 0);
        m_scroll_area->setWidget(m_content_widget);
    }

    if (!m_buttons_bar)
        build_buttons_bar();
    else if (m_buttons_bar->parentWidget() != m_central)
        m_buttons_bar->setParent(m_central);

    // List order is the order from top to bottom, and the number is the stretch: the scroll area
    // with 1 takes the spare height, while the form and the bar keep their fixed heights. The
    // indexOf() test stops a repeated call from adding a widget twice.
    const QList<QPair<QWidget *, int>> placed = {
        {m_serveur_widget, 0}, {m_scroll_area, 1}, {m_buttons_bar, 0}};
    for (const auto &item : placed) {
        if (!item.first)
            continue;
        if (item.first->parentWidget() != m_central)
            item.first->setParent(m_central);
        if (m_main_layout->indexOf(item.first) < 0)
            m_main_layout->addWidget(item.first, item.second);
    }

    // The banner is not put in the layout above; position_update_banner() places it, so this has
    // to be repeated when the size changes.
    build_update_banner();
    if (m_banner_wrap) {
        if (m_banner_wrap->parentWidget() != m_central)
            m_banner_wrap->setParent(m_central);
        m_banner_wrap->setVisible(m_banner_wanted);
        if (m_banner_wanted)
            position_update_banner();
    }

    refreshGlobalFavoritesCombo();

    if (m_window_width < 1)
        m_window_width = std::max({m_central->width(), this->width(), 1});
    if (m_serveur_widget)
        m_serveur_widget->setFrameGeometry(0, 0, m_window_width, 125);

    // A central widget at most 1 pixel wide has no real size yet, so relayout() waits for the
    // event loop. With doRelayout false and an unchanged size nothing is laid out here;
    // set_window_size() relies on that and starts its timer instead.
    if (m_central->width() <= 1 && doRelayout)
        QTimer::singleShot(0, this, &MainConnectionWidget::relayout);
    else if (doRelayout || sizeChanged)
        relayout();
}

// The selector needs the object name "central" and keeps the logo off the child widgets. The path
// is joined as it stands, with no separator added before external/logo.png.
void MainConnectionWidget::apply_background()
{
    const Http_singleton *context = Http_singleton::instance();
    m_central->setStyleSheet(QStringLiteral("QWidget#central{background:") + context->get_background_color()
                             + QStringLiteral(" url(") + context->get_external_path()
                             + QStringLiteral("external/logo.png); background-repeat: no-repeat; "
                                              "background-position: center; }"));
}

void MainConnectionWidget::build_buttons_bar()
{
    m_buttons_bar = new QWidget(m_central);
    m_buttons_bar->setObjectName(QStringLiteral("favButtonsBar"));
    auto *bar = new QHBoxLayout(m_buttons_bar);
    m_buttons_bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_buttons_bar->setFixedHeight(60);
    m_buttons_bar->setStyleSheet(
        QStringLiteral("QWidget#favButtonsBar { background:#1B1B1B; border-top:1px solid #2D2D2D; }"));

    m_search_edit = new QLineEdit(m_buttons_bar);
    m_search_edit->setPlaceholderText(tr("Rechercher un serveur\u2026"));
    m_search_edit->setClearButtonEnabled(true);
    m_search_edit->setMaximumWidth(240);
    // The other items stretch first: without a floor the placeholder is cut.
    m_search_edit->setMinimumWidth(220);
    m_search_edit->setFixedHeight(34);
    m_search_edit->setStyleSheet(QLatin1String(kSearchStyle));
    bar->addWidget(m_search_edit);
    // The timer belongs to the page and not to the bar, so it outlives a bar that is built anew;
    // the test avoids a second timer.
    if (!m_search_timer) {
        m_search_timer = new QTimer(this);
        m_search_timer->setSingleShot(true);
        connect(m_search_timer, &QTimer::timeout, this, &MainConnectionWidget::reload_tables_favoris);
    }
    // Each change stores the trimmed text at once but restarts the 250 ms timer. Three letters
    // typed 100 ms apart give one reload, 250 ms after the third; spaces alone count as an empty
    // filter.
    connect(m_search_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter_text = text.trimmed();
        m_search_timer->start(250);
    });

    auto textButton = [this, bar](const QString &text, const QString &icon, void (MainConnectionWidget::*slot)()) {
        auto *button = new QPushButton(QIcon(icon), text, m_buttons_bar);
        button->setMaximumWidth(200);
        button->setFixedHeight(35);
        button->setStyleSheet(QLatin1String(kTextButtonStyle));
        connect(button, &QPushButton::clicked, this, slot);
        bar->addWidget(button);
    };
    textButton(QStringLiteral("  ") + tr("Créer une liste..."), QStringLiteral(":/imgs/SVG/add.svg"),
               &MainConnectionWidget::create_new_group);
    textButton(QStringLiteral("  ") + tr("Exporter les favoris"), QStringLiteral(":/imgs/upload_white.png"),
               &MainConnectionWidget::favoris_export);
    textButton(QStringLiteral("  ") + tr("Importer les favoris"), QStringLiteral(":/imgs/download_white.png"),
               &MainConnectionWidget::favoris_import);

    m_sets_combo = new QComboBox(m_buttons_bar);
    m_sets_combo->setMaximumWidth(200);
    m_sets_combo->setFixedHeight(35);
    m_sets_combo->setStyleSheet(QLatin1String(kComboStyle));
    m_sets_combo->setStyle(FusionStyle::shared());
    m_sets_combo->setItemDelegate(new ComboCurrentCheckDelegate(m_sets_combo));
    bar->addWidget(m_sets_combo, 1, Qt::AlignRight);

    // Must come before the two connects below: they use m_global_favorites_manager as receiver,
    // and it may still be null here.
    ensure_global_favorites_management();
    auto iconButton = [this, bar](const QString &tooltip, const QString &icon) {
        auto *button = new QPushButton(m_buttons_bar);
        button->setToolTip(tooltip);
        button->setIcon(QIcon(icon));
        button->setFixedSize(35, 35);
        button->setStyleSheet(QLatin1String(kIconButtonStyle));
        bar->addWidget(button, 0, Qt::AlignRight);
        return button;
    };
    connect(iconButton(tr("Créer un nouveau groupe"), QStringLiteral(":/imgs/SVG/add.svg")), &QPushButton::clicked,
            m_global_favorites_manager, &GlobalFavoritesManagement::create_new_group);
    connect(iconButton(tr("Supprimer le groupe"), QStringLiteral(":/imgs/SVG/trash.svg")), &QPushButton::clicked,
            m_global_favorites_manager, &GlobalFavoritesManagement::remove_current_group);
}

// Runs when the bar is built and again when a set is chosen in the context menu.
// Qt::UniqueConnection keeps the later call from connecting refresh() twice, which would run
// refreshUi() twice for one change.
void MainConnectionWidget::ensure_global_favorites_management()
{
    if (!m_global_favorites_manager)
        m_global_favorites_manager = new GlobalFavoritesManagement;
    connect(m_global_favorites_manager, &GlobalFavoritesManagement::refresh, this, &MainConnectionWidget::refreshUi,
            Qt::UniqueConnection);
}

void MainConnectionWidget::refreshGlobalFavoritesCombo()
{
    if (!m_sets_combo || !m_global_favorites_manager)
        return;
    // clear() and addItems() change the current text. With the signal still connected, the refill
    // would reach set_selected_group() as if the user had chosen a set.
    disconnect(m_sets_combo, &QComboBox::currentTextChanged, m_global_favorites_manager,
               &GlobalFavoritesManagement::set_selected_group);
    m_sets_combo->clear();
    Settings settings;
    const QString current = settings.get_global_favorites_current_groupname();
    logLine(QStringLiteral("[INFO] Main connection page :: refreshGlobalFavoritesCombo :: item selected ") + current);
    const QStringList names = settings.get_global_favorites_groupnames();
    m_sets_combo->addItems(names);
    // With sets A and B stored, a current name B selects the second entry. A name not in the list
    // leaves the combo on the first entry, which addItems() made current.
    if (!current.isEmpty())
        m_sets_combo->setCurrentText(current);
    else
        m_sets_combo->setCurrentIndex(0);
    connect(m_sets_combo, &QComboBox::currentTextChanged, m_global_favorites_manager,
            &GlobalFavoritesManagement::set_selected_group);
    // The stored name has no entry in the combo, so the selection is reset with an empty name,
    // which the fill above shows as the first entry.
    if (!current.isEmpty() && !names.contains(current))
        m_global_favorites_manager->set_selected_group(QString());
}

// Takes the size as given and puts off the reload: ensureUiBuilt() is told not to lay out, then
// each call restarts the 30 ms timer, so a quick series of resizes ends in one reload. A visible
// banner is moved at once.
void MainConnectionWidget::set_window_size(QSize size)
{
    ensureUiBuilt(-1, -1, false);
    m_window_width = size.width();
    m_window_height = size.height();
    m_relayout_timer->start(30);
    if (m_central)
        m_central->updateGeometry();
    if (m_main_layout)
        m_main_layout->invalidate();
    if (m_banner_wrap && m_banner_wrap->isVisible())
        position_update_banner();
}

// Prefers the measured size of the central widget; where nothing can be measured, the stored size
// stays. This is settled before the groups are rebuilt and the form is given its width.
void MainConnectionWidget::relayout()
{
    QWidget *measured = m_central ? m_central.data() : this;
    // A page not shown yet has not been laid out: its size says nothing.
    if (!measured->isVisible())
        measured = nullptr;
    if (measured && measured->width() > 0)
        m_window_width = measured->width();
    if (measured && measured->height() > 0)
        m_window_height = measured->height();
    rebuild_groups();
    if (m_serveur_widget)
        m_serveur_widget->setFrameGeometry(0, 0, m_window_width, 125);
}

// Target of the manager's refresh() signal. Destroyed parts are made again first, then lists,
// tables and combo are brought up to date with the store. The combo is refilled with its signal
// disconnected, so the refill itself does not start another refresh.
void MainConnectionWidget::refreshUi()
{
    ensureUiBuilt(-1, -1, false);
    rebuild_groups();
    reload_tables_favoris();
    refreshGlobalFavoritesCombo();
}

// While a parent is hidden, isVisible() is false, so the call then marks the line to be shown.
void MainConnectionWidget::display_hidden_textbox()
{
    if (m_serveur_widget && m_serveur_widget->getParamsLine())
        m_serveur_widget->getParamsLine()->setVisible(!m_serveur_widget->getParamsLine()->isVisible());
}
