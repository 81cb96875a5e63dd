/*
 * Gives a test a start page over its own store, with helpers to fill the store, find tables and
 * cells, and imitate a drag. The constructor puts the store in use before anything opens Settings.
 * Favourites are normally added first, then show() builds the page; table() needs that page, while
 * the static helpers work on the store or on a table passed in.
 */
#pragma once

#include "../app/storefixture.h"
#include "favorismodel.h"
#include "favoristableview.h"
#include "mainconnectionwidget.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

// A start page over a store of its own, shown at a given size.
class StartPageFixture
{
public:
    StartPageFixture() { m_store.use(); }

    // Adds a favourite to the current set through the store, in a list when named.
    static QString add(const QString &label, const QString &address, const QString &list = QString(),
                       const QString &url = QString())
    {
        Settings settings;
        settings.add_favoris(label, address, QStringLiteral("admin"),
                             url.isEmpty() ? QStringLiteral("https://") + address : url, QString());
        // The store is searched by label for the new key, so labels should be unique within a
        // test: with duplicates the first key found is returned.
        const QString key = key_of(label);
        if (!list.isEmpty()) {
            if (settings.get_group_id(list).isEmpty())
                settings.add_new_group(list);
            // One past the last position, so favourites added one after another keep that order in
            // the list.
            settings.add_favoris_to_group(key, list, settings.get_last_group_position(list) + 1);
        }
        return key_of(label);
    }
    static QString key_of(const QString &label)
    {
        Settings settings;
        for (const QString &key : settings.get_favoris_keys()) {
            if (settings.get_favoris(key).label == label)
                return key;
        }
        return QString();
    }
    static QStringList labels(const QString &list)
    {
        Settings settings;
        // The map sorts by position, whatever order the keys arrive in. Two favourites sharing a
        // position would leave one label.
        QMap<int, QString> byPosition;
        for (const QString &key : settings.get_favoris_list_for_group(list)) {
            const FavorisRecord record = settings.get_favoris(key);
            byPosition.insert(record.group_position, record.label);
        }
        return byPosition.values();
    }

    MainConnectionWidget *show(int width = 900, int height = 700)
    {
        // A second call deletes the previous page, so pointers to it or its tables are no longer
        // valid.
        m_page = std::make_unique<MainConnectionWidget>(width, height);
        m_page->resize(width, height);
        m_page->show();
        // A null result means the window was not exposed in time; callers should check it before
        // using the page.
        if (!QTest::qWaitForWindowExposed(m_page.get()))
            return nullptr;
        // As the main window does on every resize.
        m_page->set_window_size(QSize(width, height));
        QTest::qWait(60);
        return m_page.get();
    }
    MainConnectionWidget *page() const { return m_page.get(); }

    FavorisTableView *table(const QString &list) const
    {
        for (FavorisTableView *t : m_page->tables()) {
            if (t->group_name() == list)
                return t;
        }
        return nullptr;
    }
    static FavorisModel *model(FavorisTableView *table) { return qobject_cast<FavorisModel *>(table->model()); }
    // The list box of a table.
    static QWidget *box(FavorisTableView *table) { return table->property("groupWidget").value<QPointer<QWidget>>(); }
    static QWidget *title(FavorisTableView *table) { return table->property("titleWidget").value<QPointer<QWidget>>(); }
    // The centre of cell (row, column) in the viewport.
    static QPoint cell(FavorisTableView *table, int row, int column)
    {
        return table->visualRect(table->model()->index(row, column)).center();
    }

    // The cell of a favourite, by its label.
    static QModelIndex find(FavorisTableView *table, const QString &label)
    {
        QAbstractItemModel *m = table->model();
        // The validity check matters for an empty label: a cell without data also converts to an
        // empty string and would match.
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().isValid() && m->index(r, c).data().toString() == label)
                    return m->index(r, c);
        return QModelIndex();
    }

    // A drag of the favourite the page holds, dropped on a widget at a point.
    static void drop(QWidget *target, const QPoint &pos, bool fromCard = true)
    {
        // The payload for a card is empty: only the format marks it as an item drag, and the
        // favourite itself is the one the page holds.
        QMimeData mime;
        if (fromCard)
            mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
        else
            mime.setText(QStringLiteral("/home/operateur/plan.pdf"));
        // The events go straight to the target in the order of a real drag, with pos in its own
        // coordinates. Unlike in a real drag, the move and the drop are sent even if the target
        // refused the enter event.
        QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    }

    StoreFixture &store() { return m_store; }

private:
    // Declared before the page, so it is destroyed after it and the page never outlives its store.
    StoreFixture m_store;
    std::unique_ptr<MainConnectionWidget> m_page;
};

Q_DECLARE_METATYPE(QPointer<QWidget>)
