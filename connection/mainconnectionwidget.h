#pragma once

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>

#include "serveurconnectionwidget.h"

class ConnectionTest;
class DropableScrollArea;
class FavorisModel;
class FavorisTableView;
class GlobalFavoritesManagement;
class QColor;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;
class QVBoxLayout;

// The start page of a main window: the manual server form, the favourites of
// the current set in coloured, collapsible lists of cards, and a bottom bar
// with search, lists, transfers and sets. A chosen favourite is checked with
// the server first; a server that answers is handed on with connection().
// The page changes favourites only through the settings store.
class MainConnectionWidget : public QWidget
{
    Q_OBJECT
public:
    MainConnectionWidget(int width, int height);
    ~MainConnectionWidget() override;

    void ensureUiBuilt(int width, int height, bool relayout);
    void set_window_size(QSize size);
    QWidget *central() const { return m_central; }
    // The parent of the page's boxes: its visible part, inside the window that
    // shows it (the page object itself is never shown there).
    QWidget *dialog_parent() { return m_central ? m_central.data() : this; }
    QString dragged_favoris() const { return m_dragged_favoris; }
    void set_dragged_favoris(const QString &key) { m_dragged_favoris = key; }
    bool banner_dismissed() const { return m_banner_dismissed; }
    void auto_connect_favoris();

    // Columns of cards for a page width: 260-pixel columns from 540 pixels on.
    static int column_count(int width);
    // The colour a list is stored with: "#" + alpha 00 + six hexadecimal digits.
    static QString stored_group_color(const QColor &color);

    // Parts a caller or a test reaches.
    ServeurConnectionWidget *serveur_widget() const { return m_serveur_widget; }
    QLineEdit *search_edit() const { return m_search_edit; }
    QComboBox *sets_combo() const { return m_sets_combo; }
    QList<FavorisTableView *> tables() const;
    QString filter_text() const { return m_filter_text; }
    QString selected_key() const { return m_selected_key; }
    QFrame *update_banner() const { return m_banner_wrap; }
    ConnectionTest *connection_test() const { return m_connection_test; }
    // The time-out of each server check, 15 s unless a test shortens it.
    void set_check_timeout(int ms) { m_check_timeout = ms; }

signals:
    void connection(QString url_server, QString url_connection, bool is_vpn);
    void connection(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain, bool app_protection);
    void beginConnect();
    void stopConnect();
    void update_banner_clicked();

public slots:
    void connectFavoris(QModelIndex index, FavorisModel *model);
    void connect_url(QString url_server, QString url_connection, bool is_vpn);
    void connect_url(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain);
    void connect_url(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain,
                     bool app_protection);
    void connect_url(QString url_server, QString url_connection, QString url_params, bool is_vpn);
    void connect_url(QString url_server, QString url_connection, QString url_params, bool is_vpn,
                     QString vpn_domain);
    void connect_url(QString url_server, QString url_connection, QString url_params, bool is_vpn,
                     QString vpn_domain, bool app_protection);
    void customMenuRequested(QPoint pos, FavorisModel *model, FavorisTableView *view);
    void check_favoris_delete();
    void check_pin_code(QString code);
    void favoris_modify();
    void favoris_auto();
    void reloadFavoris();
    void _begin_connect();
    void _stop_connect();
    void post(QString url_server, QString url_connection, bool is_vpn);
    void post(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain);
    void post(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain, bool app_protection);
    void errorsignal();
    void errorsignal(QString message);
    void checkWzapictrlConnect(QString url_server, QString url_connection, bool isHttps);
    void create_new_group();
    void delete_group();
    void color_group();
    void toggle_group_collapsed();
    void add_new_group(QString value);
    void set_color_to_group(QColor color);
    void set_list_checked(bool checked);
    void set_global_group_checked(bool checked);
    void favoris_import();
    void favoris_export();
    void export_group();
    void change_favoris_group(QString favoris_name, QString new_group, int new_position);
    void reload_tables_favoris();
    void do_register_ssl_warning(QString expiration_datetime);
    void refreshUi();
    void display_hidden_textbox();
    void checkConnect(QString serveur, bool isHttps);
    void show_update_banner(QString versionLabel);
    void hide_update_banner();

private:
    // mainconnectionwidget.cpp
    void apply_background();
    void build_buttons_bar();
    void refreshGlobalFavoritesCombo();
    void ensure_global_favorites_management();
    void relayout();
    // mainconnectionwidget_lists.cpp
    void rebuild_groups();
    void build_group(const QString &group_name);
    void drop_on_title(const QString &favoriteName, const QString &targetGroup);
    void prune_tables();
    // mainconnectionwidget_banner.cpp
    void build_update_banner();
    void position_update_banner();
    // mainconnectionwidget_actions.cpp
    void delete_selected_favoris();
    void append_to_list(const QString &key, const QString &list);

public:
    static QString table_style_sheet(const QString &background);
    static QString scroll_bar_style();

private:
    int m_window_width = 0;
    int m_window_height = 0;
    QPointer<QWidget> m_central;
    QPointer<QVBoxLayout> m_main_layout;
    QPointer<ServeurConnectionWidget> m_serveur_widget;
    QPointer<DropableScrollArea> m_scroll_area;
    QPointer<QWidget> m_content_widget;
    QPointer<QVBoxLayout> m_list_layout;
    QPointer<QWidget> m_buttons_bar;
    QPointer<QLineEdit> m_search_edit;
    QString m_filter_text;
    QTimer *m_search_timer = nullptr;
    QTimer *m_relayout_timer = nullptr;
    QPointer<QComboBox> m_sets_combo;
    GlobalFavoritesManagement *m_global_favorites_manager = nullptr;
    QString m_dragged_favoris;
    ConnectionTest *m_connection_test = nullptr;
    int m_check_timeout = 15000;

    QModelIndex m_selected_index;
    QString m_selected_key;
    QString m_selected_id;

    QList<QPointer<FavorisTableView>> m_tables;
    bool m_reloading = false;
    QString m_built_set_name;

    QPointer<QFrame> m_banner_wrap;
    bool m_banner_wanted = false;
    bool m_banner_dismissed = false;
    QString m_version_label;
    QPointer<QLabel> m_banner_sub_label;
    QPointer<QGraphicsOpacityEffect> m_banner_effect;
    QPointer<QPropertyAnimation> m_banner_animation;
};
