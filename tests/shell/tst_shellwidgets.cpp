/*
 * Exercises the address bar, its clear button, the table with deletable rows, the shortening
 * label, the download texts and the tool tip helper, one at a time. Each test builds its widgets
 * on the stack, drives them with keys, clicks or signals, and reads back what a user would see, so
 * no state passes from one test to the next. Where a slot has a partner ending in _data, QtTest
 * runs the partner first and then repeats the slot for each row. main() creates the application
 * object before any of them, as widgets and web views require.
 */
#include "browserapplication.h"
#include "clearbutton.h"
#include "downloadmanagerwidget.h"
#include "downloadwidget.h"
#include "edittableview.h"
#include "http_singleton.h"
#include "plaintooltip.h"
#include "squeezelabel.h"
#include "urllineedit.h"
#include "webview.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStandardItemModel>
#include <QTest>
#include <QTextDocument>

// The small widgets of the address bar and the download lists.
class TestShellWidgets : public QObject
{
    Q_OBJECT
private slots:
    void clearButtonFollowsText();
    void urlBarShowsAddress();
    void urlBarBackground_data();
    void urlBarBackground();
    void removeRows_data();
    void removeRows();
    void squeezeKeepsText();
    void sizeText_data();
    void sizeText();
    void emptyListLabel();
    void plainToolTips_data();
    void plainToolTips();
};

void TestShellWidgets::clearButtonFollowsText()
{
    UrlLineEdit bar;
    bar.resize(300, 24);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    ClearButton *clear = bar.clearButton();
    QVERIFY(!clear->isVisible());
    // The keys are sent to the bar itself, yet the text must arrive in its inner line edit.
    QTest::keyClicks(&bar, QStringLiteral("abc"));
    QCOMPARE(bar.innerLineEdit()->text(), QStringLiteral("abc"));
    QVERIFY(clear->isVisible());
    // The button is a square as high as the bar, against its right edge: a bar of 300 by 24 puts
    // it at x 276, 24 wide.
    QCOMPARE(clear->geometry(), QRect(bar.width() - bar.height(), 0, bar.height(), bar.height()));
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(bar.innerLineEdit()->text(), QString());
    QVERIFY(!clear->isVisible());
}

void TestShellWidgets::urlBarShowsAddress()
{
    // Declared before the bar, so the view is still alive when the bar attached to it is
    // destroyed.
    WebView view(false, QString(), nullptr, false);
    UrlLineEdit bar;
    bar.attachView(&view);
    QCOMPARE(bar.attached_view(), &view);
    // The signal is emitted by hand, so the bar's reaction is tested without loading a page.
    emit view.urlChanged(QUrl(QStringLiteral("https://h:8443/a b?q=é")));
    // The bar shows the encoded form: the space becomes %20, and é becomes its two UTF-8 bytes,
    // %C3%A9.
    QCOMPARE(bar.innerLineEdit()->text(), QStringLiteral("https://h:8443/a%20b?q=%C3%A9"));
    // With the cursor at the start, a long address shows its scheme and host first.
    QCOMPARE(bar.innerLineEdit()->cursorPosition(), 0);
}

void TestShellWidgets::urlBarBackground_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<bool>("gradient");

    QTest::newRow("https") << "https://h/" << true << true;
    QTest::newRow("http") << "http://h/" << true << false;
    QTest::newRow("no view") << "" << false << false;
}

// The light yellow gradient only while the attached view shows an https page.
void TestShellWidgets::urlBarBackground()
{
    QFETCH(QString, address);
    QFETCH(bool, attached);
    QFETCH(bool, gradient);

    WebView view(false, QString(), nullptr, false);
    UrlLineEdit bar;
    if (attached) {
        view.setUrl(QUrl(address));
        bar.attachView(&view);
        // The view must report the address before the bar is painted, since the background depends
        // on it.
        QTRY_COMPARE(view.url(), QUrl(address));
    }
    bar.resize(300, 24);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.repaint();
    const QBrush base = bar.palette().brush(QPalette::Base);
    // A brush without a gradient returns null here, which is how the plain background is
    // recognised.
    QCOMPARE(base.gradient() != nullptr, gradient);
    if (gradient)
        QCOMPARE(base.gradient()->stops().at(2).second, QColor(248, 248, 210));
}

void TestShellWidgets::removeRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("selected");

    // With rows 0, 1 and 2, deleting row 1 leaves two, and the former row 2 is selected as the new
    // row 1. Deleting the last row moves the selection up, and -1 stands for no selection.
    QTest::newRow("middle row") << 3 << 1 << 2 << 1;
    QTest::newRow("last row selects the new last") << 3 << 2 << 2 << 1;
    QTest::newRow("only row leaves no selection") << 1 << 0 << 0 << -1;
}

// Delete removes the current row and selects the one that took its place.
void TestShellWidgets::removeRows()
{
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(int, left);
    QFETCH(int, selected);

    QStandardItemModel model;
    for (int i = 0; i < rows; ++i)
        model.appendRow(new QStandardItem(QString::number(i)));
    EditTableView table;
    table.setModel(&model);
    table.setCurrentIndex(model.index(current, 0));
    QTest::keyClick(&table, Qt::Key_Delete);
    QCOMPARE(model.rowCount(), left);
    const QModelIndexList chosen = table.selectionModel()->selectedRows();
    QCOMPARE(chosen.isEmpty() ? -1 : chosen.first().row(), selected);
    // In the single-row case the table is already empty here, so this also covers removeAll() with
    // nothing to remove.
    table.removeAll();
    QCOMPARE(model.rowCount(), 0);
}

void TestShellWidgets::squeezeKeepsText()
{
    const QString text = QStringLiteral("enregistrement-camera-entree-principale-2026-12-26.wzvideo");
    SqueezeLabel label;
    label.setText(text);
    // Far too narrow for the text, so painting has to shorten it. What is drawn may be cut, but
    // text() must still return the whole name.
    label.resize(80, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    label.repaint();
    QCOMPARE(label.text(), text);
}

void TestShellWidgets::sizeText_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");

    // The separators come from the default locale, so the expected texts follow the machine's
    // language settings.
    const QString point = QLocale().decimalPoint();
    // The last value before the unit changes: 1023 is still written in bytes, with a group
    // separator, while 1024 becomes 1 KiB with two decimals.
    QTest::newRow("1023 bytes") << 1023.0 << "1" + QString(QLocale().groupSeparator()) + "023 B";
    QTest::newRow("0 bytes") << 0.0 << "0 B";
    QTest::newRow("1024 bytes") << 1024.0 << "1" + point + "00 KiB";
    QTest::newRow("1536 bytes") << 1536.0 << "1" + point + "50 KiB";
    QTest::newRow("1 MiB") << 1048576.0 << "1" + point + "00 MiB";
    // The factor is a double because 3 times 1073741824 does not fit in a 32-bit int.
    QTest::newRow("3 GiB") << 3.0 * 1073741824 << "3" + point + "00 GiB";
}

void TestShellWidgets::sizeText()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(DownloadWidget::sizeText(bytes), text);
}

void TestShellWidgets::emptyListLabel()
{
    DownloadManagerWidget list;
    auto *zero = list.findChild<QLabel *>(QStringLiteral("m_zeroItemsLabel"));
    QVERIFY(zero);
    QCOMPARE(zero->text(), QStringLiteral("No downloads"));
    QCOMPARE(list.windowTitle(), QStringLiteral("Downloads"));
    // A child counts as visible only once its window is shown, so show() comes before the check.
    list.show();
    QVERIFY(zero->isVisible());
    QCOMPARE(list.row_count(), 0);
}

void TestShellWidgets::plainToolTips_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << "Caméras du parking";
    QTest::newRow("markup") << "<b>gras</b><img src='http://x/y.png'>";
    // The entity must be read as typed: "&amp;" may not turn into a single ampersand.
    QTest::newRow("entity") << "a &amp; b <i>";
}

// Text from outside reads as itself in a tool tip, markup included.
void TestShellWidgets::plainToolTips()
{
    QFETCH(QString, text);
    const QString tip = plainToolTip(text);
    QTextDocument shown;
    // Qt's tool tips make the same choice between rich and plain text, so the comparison is with
    // what would be displayed, whichever form the helper returns.
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText(), text);
}

int main(int argc, char *argv[])
{
    // Has to come before the application object, as Qt WebEngine requires.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    BrowserApplication application(argc, argv);
    TestShellWidgets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shellwidgets.moc"
