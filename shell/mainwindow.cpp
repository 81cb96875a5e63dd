#include "mainwindow.h"

#include "http_singleton.h"

#include <QLabel>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Http_singleton::product_name());
    auto *page = new QLabel(Http_singleton::product_name(), this);
    page->setAlignment(Qt::AlignCenter);
    setCentralWidget(page);
}
