// Every compiled-in resource the program's sources name (":/…", "qrc:/…",
// style sheets' "url(:/…)") is in the program: the sources are read at test
// time, so a name added without its file, or a file left out of its library's
// resource list, fails here instead of drawing an empty square.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The folders of the program's libraries (tools, tests, benches and fuzz
// targets carry resources of their own).
const char *const kLibraryFolders[] = {"app",   "banner", "bridge", "canvas",     "connection", "download", "maintenance",
                                       "media", "net",    "player", "ptz",        "recordings", "shell",    "transcode",
                                       "widgets"};

// Resource path -> the first source file that names it.
QMap<QString, QString> namedResources()
{
    static const QRegularExpression named(QStringLiteral("(?:\"|url\\()(?:qrc)?:(/[A-Za-z0-9_][^\"\\)\\s]*)"));
    QMap<QString, QString> found;
    const QString root = QStringLiteral(LUMORA_TEST_SOURCE_DIR);
    for (const char *folder : kLibraryFolders) {
        const QStringList sources{QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"),
                                  QStringLiteral("*.js")};
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), sources, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = named.globalMatch(text); match.hasNext();) {
                const QString resource = match.next().captured(1);
                // A pattern filled in at run time ("PublicSans-%1.ttf") names no one file.
                if (resource.contains(QLatin1Char('%')))
                    continue;
                if (!found.contains(resource))
                    found.insert(resource, path.mid(root.size() + 1));
            }
        }
    }
    return found;
}

} // namespace

class TestNamedResources : public QObject
{
    Q_OBJECT
private slots:
    void scanFindsTheNames();
    void resolves_data();
    void resolves();
};

// The scan itself: it sees names of every kind, so an empty table cannot pass.
void TestNamedResources::scanFindsTheNames()
{
    const QMap<QString, QString> found = namedResources();
    QVERIFY2(found.size() > 50, qPrintable(QString::number(found.size())));
    for (const char *known : {"/files/tessalyca.crt", "/imgs/download.png", "/imgs/arrow_up_white.png",
                              "/qml/Revovuza/Bandeau/qml/BandeauConfig.qml"})
        QVERIFY2(found.contains(QLatin1String(known)), known);
}

void TestNamedResources::resolves_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("source");
    const QMap<QString, QString> found = namedResources();
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

void TestNamedResources::resolves()
{
    QFETCH(QString, resource);
    QFETCH(QString, source);
    const QFileInfo info(QLatin1Char(':') + resource);
    QVERIFY2(info.exists(), qPrintable(resource + QStringLiteral(" (") + source + QStringLiteral(")")));
    // A file, not an empty entry: an image that does not load draws nothing.
    if (!resource.endsWith(QLatin1Char('/')) && info.isFile())
        QVERIFY2(info.size() > 0, qPrintable(resource));
}

QTEST_GUILESS_MAIN(TestNamedResources)
#include "tst_named_resources.moc"
