#include "http_singleton.h"
#include "logger.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    Http_singleton::instance()->set_log_level(1);
    installMessageHandler();
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(Http_singleton::product_name());
    window.show();
    const int rc = app.exec();
    logText("[INFO] MAIN :: Quit");
    return rc;
}
