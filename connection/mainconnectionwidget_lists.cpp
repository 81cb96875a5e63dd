// The start page's favourites lists: one titled box per list around a grid of
// cards, filtered by the search, collapsible, and the moves of dropped cards.
#include "mainconnectionwidget.h"

#include "dropablescrollarea.h"
#include "favorisitemdelegate.h"
#include "favorismodel.h"
#include "favoristableview.h"
#include "fusionstyle.h"
#include "logger.h"
#include "settings.h"
#include "titledropwidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char kTitleButtonStyle[] = "QPushButton { background:transparent; border:0px; border-radius:6px; padding:4px; } "
                                 "QPushButton:hover { background:rgba(33,150,243,0.16); }";
const char kChevronStyle[] = "QPushButton { background:transparent; border:0px; border-radius:6px; }"
                             "QPushButton:hover { background:rgba(33,150,243,0.16); }";

void set_chevron(QPushButton *button, bool collapsed)
{
    button->setIcon(QIcon(collapsed ? QStringLiteral(":/imgs/SVG/chevron-right.svg")
                                    : QStringLiteral(":/imgs/SVG/chevron-down.svg")));
    button->setToolTip(collapsed ? MainConnectionWidget::tr("Déplier la liste")
                                 : MainConnectionWidget::tr("Replier la liste"));
}

template <typename T>
T *table_widget(FavorisTableView *table, const char *name)
{
    return table->property(name).value<QPointer<T>>().data();
}

} // namespace

Q_DECLARE_METATYPE(QPointer<QWidget>)
Q_DECLARE_METATYPE(QPointer<QPushButton>)
Q_DECLARE_METATYPE(QPointer<QLabel>)

QString MainConnectionWidget::table_style_sheet(const QString &background)
{
    QString sheet;
    const QStringList rules = scroll_bar_style().split(QLatin1Char('}'), Qt::SkipEmptyParts);
    for (const QString &rule : rules)
        sheet += QLatin1Char(' ') + rule + QLatin1Char('}');
    sheet += QStringLiteral(" QTableView { background-color:") + background
             + QStringLiteral("; selection-background-color:transparent; }");
    sheet += QStringLiteral(" QToolTip { border:1px solid #3A3A3A; background-color:#262626; color:#FFFFFF; }");
    sheet += QStringLiteral(" QTableView::item:hover { background-color: transparent; }");
    return sheet;
}

QList<FavorisTableView *> MainConnectionWidget::tables() const
{
    QList<FavorisTableView *> out;
    for (const auto &table : m_tables) {
        if (table)
            out.append(table);
    }
    return out;
}

void MainConnectionWidget::prune_tables()
{
    m_tables.erase(std::remove_if(m_tables.begin(), m_tables.end(), [](const auto &t) { return t.isNull(); }),
                   m_tables.end());
}

void MainConnectionWidget::rebuild_groups()
{
    if (!m_list_layout)
        return;
    m_tables.clear();
    while (QLayoutItem *item = m_list_layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_window_width < 1) {
        const int width = m_central ? m_central->width() : this->width();
        if (width > 0)
            m_window_width = width;
    }

    QStringList names;
    int count = 0;
    {
        Settings settings;
        names = settings.get_group_names();
        const QString current = settings.get_global_favorites_current_groupname();
        if (current != m_built_set_name) {
            m_built_set_name = current;
            m_filter_text.clear();
            if (m_search_edit) {
                const QSignalBlocker blocker(m_search_edit);
                m_search_edit->clear();
            }
        }
        count = settings.get_favoris_list_for_group(QString()).size();
        for (const QString &name : names)
            count += settings.get_favoris_list_for_group(name).size();
    }

    if (count > 0 || !names.isEmpty()) {
        build_group(QString());
        for (const QString &name : names)
            build_group(name);
    } else {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("favEmptyState"));
        empty->setStyleSheet(QStringLiteral("QWidget#favEmptyState { background:transparent; }"));
        auto *layout = new QVBoxLayout(empty);
        layout->setContentsMargins(20, 48, 20, 20);
        layout->setSpacing(6);
        auto *title = new QLabel(tr("Aucun serveur enregistré"), empty);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(
            QStringLiteral("background:transparent; border:0px; color:#FFFFFF; font-size:16px; font-weight:600;"));
        auto *hint = new QLabel(tr("Connectez-vous à un serveur ci-dessus pour créer votre premier favori."), empty);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("background:transparent; border:0px; color:#B0B0B0; font-size:13px;"));
        layout->addWidget(title);
        layout->addWidget(hint);
        m_list_layout->addWidget(empty);
    }
    if (m_content_widget)
        m_content_widget->adjustSize();
    if (m_scroll_area && m_scroll_area->widget())
        m_scroll_area->widget()->updateGeometry();
}

void MainConnectionWidget::build_group(const QString &group_name)
{
    Settings settings;
    const int count = settings.get_favoris_list_for_group(group_name).size();
    const int columns = column_count(m_window_width);
    int rows = 0;
    int gridColumns = columns;
    if (group_name.isEmpty() || count > 0) {
        rows = count > 0 ? (count + columns - 1) / columns : 0;
        gridColumns = count > 0 ? columns : 0;
    } else {
        rows = 1;
    }

    auto *table = new FavorisTableView(this);
    table->set_group_name(group_name);
    table->setStyle(FusionStyle::shared());
    table->setStyleSheet(table_style_sheet(QStringLiteral("rgba(0, 0, 0, 0)")));
    table->setToolTip(QString());
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setDefaultSectionSize(260);
    table->verticalHeader()->setDefaultSectionSize(100);

    auto *model = new FavorisModel(table);
    model->set_grid_size(gridColumns, rows);
    model->load_group(group_name);
    table->setModel(model);
    connect(table, &FavorisTableView::change_favoris_group, this, &MainConnectionWidget::change_favoris_group);

    auto *delegate = new FavorisItemDelegate(model, table);
    connect(delegate, &FavorisItemDelegate::connect, this, &MainConnectionWidget::connectFavoris);
    connect(delegate, &FavorisItemDelegate::option_menu, this, &MainConnectionWidget::customMenuRequested);
    table->setItemDelegate(delegate);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table, model](const QPoint &pos) {
        customMenuRequested(table->viewport()->mapFrom(table, pos), model, table);
    });
    m_tables.append(table);

    auto *box = new QWidget;
    auto *boxLayout = new QVBoxLayout(box);
    box->setProperty("groupName", group_name);
    box->setObjectName(QStringLiteral("favGroupBox"));

    auto *title = new TitleDropWidget(this, group_name, box);
    auto *titleLayout = new QHBoxLayout(title);
    connect(title, &TitleDropWidget::dropOnTitle, this, &MainConnectionWidget::drop_on_title);

    auto actionButton = [this, title, &group_name](const QString &icon, const QString &tooltip,
                                                   void (MainConnectionWidget::*slot)()) {
        auto *button = new QPushButton(title);
        button->setIcon(QIcon(icon));
        button->setObjectName(group_name);
        button->setToolTip(tooltip);
        button->setStyleSheet(QLatin1String(kTitleButtonStyle));
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    QPushButton *remove = actionButton(QStringLiteral(":/imgs/delete.png"), tr("Supprimer la liste"),
                                       &MainConnectionWidget::delete_group);
    QPushButton *color = actionButton(QStringLiteral(":/imgs/color-solid.png"), tr("Coloriser la liste"),
                                      &MainConnectionWidget::color_group);
    QPushButton *exportButton = actionButton(QStringLiteral(":/imgs/upload_white.png"), tr("Exporter la liste"),
                                             &MainConnectionWidget::export_group);

    auto *titleLabel = new QLabel(title);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(group_name);
    titleLabel->setMaximumHeight(30);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLabel->setStyleSheet(
        QStringLiteral("background:transparent; border:0px; color:#FFFFFF; font-size:15px; font-weight:600;"));
    title->setStyleSheet(QStringLiteral("QWidget#favTitleBar { background:transparent; border:0px; }"));

    bool collapsed = false;
    bool coloured = false;
    QString accent;
    QString tint;
    if (!group_name.isEmpty()) {
        const QString id = settings.get_group_id(group_name);
        collapsed = settings.get_group_collapsed(id);
        const QString stored = settings.get_group_color(id);
        if (!stored.isEmpty()) {
            coloured = true;
            const QString hex = stored.size() > 6 ? stored.right(6) : stored;
            accent = QLatin1Char('#') + hex;
            tint = QStringLiteral("#33") + hex;
            if (hex.compare(QLatin1String("000000"), Qt::CaseInsensitive) != 0)
                delegate->set_group_color(QColor(accent));
        }
    }
    table->setVisible(!collapsed);

    if (!group_name.isEmpty()) {
        auto *chevron = new QPushButton(title);
        chevron->setObjectName(group_name);
        chevron->setCursor(Qt::PointingHandCursor);
        chevron->setFixedSize(22, 22);
        chevron->setIconSize(QSize(16, 16));
        set_chevron(chevron, collapsed);
        chevron->setStyleSheet(QLatin1String(kChevronStyle));
        connect(chevron, &QPushButton::clicked, this, &MainConnectionWidget::toggle_group_collapsed);
        auto *dot = new QLabel(title);
        dot->setFixedSize(8, 8);
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        dot->setStyleSheet(QStringLiteral("background:") + (coloured ? accent : QStringLiteral("#5A5A5A"))
                           + QStringLiteral("; border-radius:4px;"));
        auto *countLabel = new QLabel(QString::number(count), title);
        countLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        countLabel->setStyleSheet(QStringLiteral("background:#3A3A3A; color:#B0B0B0; border-radius:8px; padding:1px "
                                                 "7px; font-size:11px; font-weight:500;"));
        titleLayout->setContentsMargins(4, 0, 4, 0);
        titleLayout->setSpacing(8);
        titleLayout->setAlignment(Qt::AlignVCenter);
        titleLayout->addWidget(chevron);
        titleLayout->addWidget(dot);
        titleLayout->addWidget(titleLabel);
        titleLayout->addWidget(countLabel);
        titleLayout->addStretch();
        titleLayout->addWidget(remove);
        titleLayout->addWidget(color);
        titleLayout->addWidget(exportButton);
        boxLayout->addWidget(title);
        table->setProperty("chevronBtn", QVariant::fromValue(QPointer<QPushButton>(chevron)));
        table->setProperty("countLabel", QVariant::fromValue(QPointer<QLabel>(countLabel)));
    } else {
        title->hide();
    }
    title->setMinimumHeight(36);
    title->setMaximumHeight(36);
    table->setProperty("groupWidget", QVariant::fromValue(QPointer<QWidget>(box)));
    table->setProperty("titleWidget", QVariant::fromValue(QPointer<QWidget>(title)));
    boxLayout->addWidget(table);

    if (coloured)
        box->setStyleSheet(QStringLiteral("QWidget#favGroupBox { background:") + tint
                           + QStringLiteral("; border:0px; border-left:3px solid ") + accent
                           + QStringLiteral("; border-radius:8px; }"));
    else
        box->setStyleSheet(QStringLiteral(
            "QWidget#favGroupBox { background:rgba(255,255,255,0.05); border:0px; border-radius:8px; }"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    m_list_layout->addWidget(box);
}

void MainConnectionWidget::reload_tables_favoris()
{
    if (m_reloading)
        return;
    m_reloading = true;
    prune_tables();
    Settings settings;
    const int columns = column_count(m_window_width);
    for (const auto &table : m_tables) {
        if (!table)
            continue;
        auto *model = qobject_cast<FavorisModel *>(table->model());
        if (!model)
            continue;
        QWidget *box = table_widget<QWidget>(table, "groupWidget");
        QWidget *title = table_widget<QWidget>(table, "titleWidget");
        const QString group = model->group_name();
        const int n = model->reload_group(group, columns, m_filter_text);
        if (box)
            box->setVisible(n != 0 || m_filter_text.isEmpty());
        bool collapsed = false;
        if (!group.isEmpty() && m_filter_text.isEmpty())
            collapsed = settings.get_group_collapsed(settings.get_group_id(group));
        table->setVisible(!collapsed);
        const int rows = (std::max(n, 1) + columns - 1) / columns;
        int height = rows * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth();
        if (!table->horizontalHeader()->isHidden())
            height += table->horizontalHeader()->height();
        table->setFixedHeight(height);
        table->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        if (box) {
            const int titleHeight = title ? title->maximumHeight() : 0;
            int boxHeight = height + titleHeight + 20;
            if (collapsed) {
                const QMargins margins = box->layout() ? box->layout()->contentsMargins() : QMargins();
                boxHeight = titleHeight + margins.top() + margins.bottom();
            }
            box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            box->setFixedHeight(boxHeight);
            box->updateGeometry();
        }
        if (auto *chevron = table_widget<QPushButton>(table, "chevronBtn"))
            set_chevron(chevron, collapsed);
        if (auto *countLabel = table_widget<QLabel>(table, "countLabel"))
            countLabel->setText(QString::number(n));
        table->set_dragged_key(QString());
    }
    if (m_list_layout) {
        m_list_layout->sizeHint();
        m_list_layout->activate();
    }
    m_reloading = false;
}

void MainConnectionWidget::toggle_group_collapsed()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button || button->objectName().isEmpty())
        return;
    const QString list = button->objectName();
    {
        Settings settings;
        const QString id = settings.get_group_id(list);
        if (id.isEmpty())
            return;
        const bool collapsed = !settings.get_group_collapsed(id);
        settings.set_group_collapsed(id, collapsed);
        set_chevron(button, collapsed);
    }
    reload_tables_favoris();
}

void MainConnectionWidget::change_favoris_group(QString favoris_name, QString new_group, int new_position)
{
    logLine(QStringLiteral("[INFO] Main connection page ::change favoris group to new ")
            + QString::number(new_position));
    {
        Settings settings;
        settings.add_favoris_to_group(favoris_name, new_group, new_position);
    }
    reload_tables_favoris();
}

void MainConnectionWidget::drop_on_title(const QString &favoriteName, const QString &targetGroup)
{
    const int n = Settings().count_favoris_in_group(targetGroup);
    change_favoris_group(favoriteName, targetGroup, n);
    m_dragged_favoris.clear();
}

void MainConnectionWidget::reloadFavoris()
{
    logText("[INFO] Main connection page :: reloadFavoris");
    prune_tables();
    bool empty = false;
    {
        Settings settings;
        empty = settings.get_group_names().isEmpty() && settings.get_favoris_list_for_group(QString()).isEmpty();
    }
    if (empty != m_tables.isEmpty())
        rebuild_groups();
    reload_tables_favoris();
    refreshGlobalFavoritesCombo();
}
