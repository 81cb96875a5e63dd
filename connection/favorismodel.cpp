#include "favorismodel.h"

#include "safeurl.h"
#include "settings.h"

#include <QMimeData>
#include <QSize>
#include <QUrl>

#include <algorithm>
#include <map>

FavorisModel::FavorisModel(QObject *parent) : QAbstractTableModel(parent) {}

// A cell has no children: a valid parent counts no rows and no columns.
int FavorisModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int FavorisModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

int FavorisModel::cell_index(const QModelIndex &index) const
{
    return index.row() * columnCount() + index.column();
}

const FavorisRecord *FavorisModel::record_at(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0)
        return nullptr;
    if (index.row() >= m_rows || index.column() >= m_columns)
        return nullptr;
    const int cell = cell_index(index);
    if (cell < 0 || cell >= m_records.size())
        return nullptr;
    return &m_records.at(cell);
}

QVariant FavorisModel::data(const QModelIndex &index, int role) const
{
    const FavorisRecord *record = record_at(index);
    if (!record)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return record->label;
    case Qt::ToolTipRole:
        return tooltip_address(*record);
    case Qt::StatusTipRole:
        return record->url;
    case Qt::WhatsThisRole:
        return record->auto_connect;
    case Qt::BackgroundRole:
        return record->login;
    default:
        return QVariant();
    }
}

QVariant FavorisModel::headerData(int, Qt::Orientation, int role) const
{
    if (role == Qt::SizeHintRole)
        return QSize(250, 140);
    return QVariant();
}

QStringList FavorisModel::mimeTypes() const
{
    return QAbstractTableModel::mimeTypes();
}

QMimeData *FavorisModel::mimeData(const QModelIndexList &indexes) const
{
    return QAbstractTableModel::mimeData(indexes);
}

bool FavorisModel::dropMimeData(const QMimeData *, Qt::DropAction, int, int, const QModelIndex &)
{
    return false;
}

Qt::DropActions FavorisModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions FavorisModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::ItemFlags FavorisModel::flags(const QModelIndex &index) const
{
    // The root takes drops beside the cells and is not an item itself.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const Qt::ItemFlags reduced = Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    return record_at(index) ? reduced | Qt::ItemIsDragEnabled : reduced;
}

void FavorisModel::set_grid_size(int columns, int rows)
{
    if (columns == m_columns && rows == m_rows)
        return;
    beginResetModel();
    m_columns = columns;
    m_rows = rows;
    endResetModel();
}

void FavorisModel::load_group(const QString &group)
{
    fill(group, nullptr, 0);
}

int FavorisModel::reload_group(const QString &group, int columns, const QString &filter)
{
    fill(group, &filter, columns);
    return m_records.size();
}

void FavorisModel::fill(const QString &group, const QString *filter, int columns)
{
    beginResetModel();
    Settings settings;
    m_group_name = group;
    m_records.clear();
    const QString wanted = filter ? filter->trimmed() : QString();
    std::multimap<int, FavorisRecord> byPosition;
    const QStringList keys = settings.get_favoris_list_for_group(group);
    for (const QString &key : keys) {
        FavorisRecord record = settings.get_favoris(key);
        if (record.url.isEmpty())
            continue;
        if (!wanted.isEmpty()) {
            const bool match = record.label.contains(wanted, Qt::CaseInsensitive)
                || record.login.contains(wanted, Qt::CaseInsensitive)
                || record.address.contains(wanted, Qt::CaseInsensitive)
                || record.url.contains(wanted, Qt::CaseInsensitive);
            if (!match)
                continue;
        }
        byPosition.emplace(record.group_position, record);
    }
    for (const auto &entry : byPosition)
        m_records.append(entry.second);
    if (filter) {
        // reload_group: the grid follows the records, one row of empty cells at least.
        m_columns = std::max(1, columns);
        m_rows = (m_columns + std::max<int>(m_records.size(), 1) - 1) / m_columns;
    }
    endResetModel();
}

int FavorisModel::record_index(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return -1;
    if (index.row() >= rowCount() || index.column() >= columnCount())
        return -1;
    const int cell = cell_index(index);
    return cell < m_records.size() ? cell : -1;
}

QString FavorisModel::favoris_key(const QModelIndex &index) const
{
    const FavorisRecord *record = record_at(index);
    return record ? record->key : QString();
}

QString FavorisModel::favoris_id(const QModelIndex &index) const
{
    const FavorisRecord *record = record_at(index);
    return record ? QString::number(record->id) : QString();
}

QString FavorisModel::favoris_url(const QModelIndex &index) const
{
    const FavorisRecord *record = record_at(index);
    return record ? record->url : QString();
}

void FavorisModel::move_record(const QModelIndex &from, const QModelIndex &to)
{
    if (!record_at(from) || !record_at(to))
        return;
    const int source = cell_index(from);
    const int target = cell_index(to);
    if (source == target)
        return;
    emit layoutAboutToBeChanged();
    m_records.move(source, target);
    emit layoutChanged();
}

FavorisRecord FavorisModel::auto_connect_record() const
{
    for (const FavorisRecord &record : m_records) {
        if (record.auto_connect.contains(QLatin1String("true")))
            return record;
    }
    FavorisRecord none;
    none.id = 0;
    return none;
}

bool FavorisModel::is_card_drag(const QMimeData *mime)
{
    return mime && mime->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"));
}

QString FavorisModel::tooltip_address(const FavorisRecord &record)
{
    const QUrl url(record.url, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
        return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (record.address.startsWith(QLatin1String("http://")) || record.address.startsWith(QLatin1String("https://")))
        return record.address;
    return SafeUrl::serverRoot(record.https ? QStringLiteral("https") : QStringLiteral("http"), record.address, QString());
}
