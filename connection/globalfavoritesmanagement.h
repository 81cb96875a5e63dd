#pragma once

#include <QObject>

// The favourites sets: creates one, removes the current one, selects one, and
// moves a favourite of the current set to another. The sets live in the
// settings store; every change ends in refresh().
class GlobalFavoritesManagement : public QObject
{
    Q_OBJECT
public:
    GlobalFavoritesManagement();

    static bool is_default_set(const QString &name);

signals:
    void refresh();

public slots:
    void create_new_group();
    void remove_current_group();
    void set_selected_group(QString name);
    void set_favorite_to_group(QString key, QString target);
    void add_new_group(QString name);
};
