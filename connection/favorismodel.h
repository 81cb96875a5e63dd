#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include "favorisrecord.h"

// The favourites of one list of the current set laid out as a grid of cards:
// cell (row, column) holds record row * columns + column. Reads the settings
// store, never writes it; drops are left to the views.
class FavorisModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit FavorisModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void set_grid_size(int columns, int rows);
    void load_group(const QString &group);
    // Loads the favourites of the list matching the filter and lays them out in
    // `columns` columns; returns how many were loaded.
    int reload_group(const QString &group, int columns, const QString &filter);
    QString group_name() const { return m_group_name; }
    void swap_group_name(QString &text) { m_group_name.swap(text); }

    int cell_index(const QModelIndex &index) const;
    int record_index(const QModelIndex &index) const;
    QString favoris_key(const QModelIndex &index) const;
    QString favoris_id(const QModelIndex &index) const;
    QString favoris_url(const QModelIndex &index) const;
    void move_record(const QModelIndex &from, const QModelIndex &to);
    FavorisRecord auto_connect_record() const;

    // Whether a drag comes from a card (the framework's item-list data) and not
    // from another program: only those move the favourite the page holds.
    static bool is_card_drag(const QMimeData *mime);

    // The address a card's tooltip shows: scheme, host and port only.
    static QString tooltip_address(const FavorisRecord &record);

private:
    void fill(const QString &group, const QString *filter, int columns);
    const FavorisRecord *record_at(const QModelIndex &index) const;

    int m_columns = 0;
    int m_rows = 0;
    QString m_group_name;
    QList<FavorisRecord> m_records;
};
