#include "encrypt.h"
#include "http_singleton.h"
#include "lumora_build_config.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

QStringList g_log;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

int countLines(const QString &text)
{
    int n = 0;
    for (const QString &line : std::as_const(g_log))
        n += line.contains(text) ? 1 : 0;
    return n;
}

QByteArray fromHex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

const uchar *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uchar *>(data.constData());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeRaw(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

struct HexKeySet
{
    QByteArray key;
    QByteArray iv;
};

HexKeySet primaryHex()
{
    uchar key[Encrypt::KeyLength];
    uchar iv[Encrypt::IvLength];
    Encrypt::primaryKeySet(key, iv);
    return {QByteArray(reinterpret_cast<char *>(key), sizeof key).toHex(),
            QByteArray(reinterpret_cast<char *>(iv), sizeof iv).toHex()};
}

HexKeySet fallbackHex()
{
    uchar key[Encrypt::KeyLength];
    uchar iv[Encrypt::IvLength];
    if (!Encrypt::fallbackKeySet(key, iv))
        return {};
    return {QByteArray(reinterpret_cast<char *>(key), sizeof key).toHex(),
            QByteArray(reinterpret_cast<char *>(iv), sizeof iv).toHex()};
}

// 100 printable bytes: no byte of it can pass for PKCS#7 padding.
QByteArray printablePlain()
{
    QByteArray plain;
    for (int i = 0; i < 100; ++i)
        plain.append(char('A' + i % 26));
    return plain;
}

} // namespace

class TestEncrypt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void hexToBytes_data();
    void hexToBytes();
    void keySets();
    void aes256CbcVector();
    void bufferErrors();

    void roundTrip_data();
    void roundTrip();
    void opensslReadsOurFiles_data();
    void opensslReadsOurFiles();
    void weReadOpensslFiles_data();
    void weReadOpensslFiles();
    void foreignKeyFails();
    void damagedFile_data();
    void damagedFile();
    void readFailures_data();
    void readFailures();
    void readFile();

    void writeCreatesDirectories();
    void writeRefusesBadArgs();
    void writeCannotCreateDirectory();
    void writeOverDirectoryFails();
    void failedWriteKeepsPreviousFile();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QByteArray native(const QString &p) { return QFile::encodeName(p); }
    bool openssl(const QStringList &args);

    QTemporaryDir m_dir;
    QString m_openssl;
};

void TestEncrypt::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Http_singleton::instance()->set_log_level(1);
    qInstallMessageHandler(captureMessage);
    m_openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
}

void TestEncrypt::init()
{
    g_log.clear();
}

void TestEncrypt::cleanupTestCase()
{
    qInstallMessageHandler(nullptr);
    // The key texts never reach the log.
    const HexKeySet fallback = fallbackHex();
    for (const QString &line : std::as_const(g_log)) {
        QVERIFY(!line.contains(QLatin1String(LUMORA_FILE_KEY_MATERIAL), Qt::CaseInsensitive));
        QVERIFY(!line.contains(QLatin1String(fallback.key), Qt::CaseInsensitive));
        QVERIFY(!line.contains(QLatin1String(fallback.iv), Qt::CaseInsensitive));
    }
}

bool TestEncrypt::openssl(const QStringList &args)
{
    QProcess p;
    p.start(m_openssl, args);
    if (!p.waitForFinished(30000))
        return false;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qInstallMessageHandler(nullptr);
        qWarning("openssl: %s", p.readAllStandardError().constData());
        qInstallMessageHandler(captureMessage);
        return false;
    }
    return true;
}

void TestEncrypt::hexToBytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("outLength");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("lower case") << QByteArray("00ff7a10") << 4 << true << fromHex("00ff7a10");
    QTest::newRow("upper and mixed case") << QByteArray("ABcd9F") << 3 << true << fromHex("abcd9f");
    QTest::newRow("high digit first") << QByteArray("f0") << 1 << true << QByteArray("\xf0", 1);
    QTest::newRow("empty for zero bytes") << QByteArray("") << 0 << true << QByteArray();
    QTest::newRow("odd length") << QByteArray("abc") << 1 << false << QByteArray();
    QTest::newRow("too short") << QByteArray("abcd") << 3 << false << QByteArray();
    QTest::newRow("too long") << QByteArray("abcdef") << 2 << false << QByteArray();
    QTest::newRow("letter after f") << QByteArray("0g") << 1 << false << QByteArray();
    QTest::newRow("blank") << QByteArray("a ") << 1 << false << QByteArray();
    QTest::newRow("sign") << QByteArray("-1") << 1 << false << QByteArray();
}

void TestEncrypt::hexToBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, outLength);
    QFETCH(bool, ok);
    QFETCH(QByteArray, expected);

    QByteArray out(qMax(outLength, 1), '\x5a');
    QCOMPARE(Encrypt::hexToBytes(text.constData(), int(text.size()),
                                 reinterpret_cast<uchar *>(out.data()), outLength),
             ok);
    if (ok)
        QCOMPARE(out.left(outLength), expected);

    QVERIFY(!Encrypt::hexToBytes(nullptr, 2, reinterpret_cast<uchar *>(out.data()), 1));
}

void TestEncrypt::keySets()
{
    // The primary set is the material's characters themselves, not their decoding.
    uchar key[Encrypt::KeyLength];
    uchar iv[Encrypt::IvLength];
    Encrypt::primaryKeySet(key, iv);
    const QByteArray material(LUMORA_FILE_KEY_MATERIAL);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(key), 32), material.left(32));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(iv), 16), material.right(16));

    QVERIFY(Encrypt::fallbackKeySet(key, iv));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(key), 32).toHex(),
             QByteArray(LUMORA_FILE_FALLBACK_KEY).toLower());
    QCOMPARE(QByteArray(reinterpret_cast<char *>(iv), 16).toHex(),
             QByteArray(LUMORA_FILE_FALLBACK_IV).toLower());
}

// NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt) and F.2.6 (CBC-AES256.Decrypt).
void TestEncrypt::aes256CbcVector()
{
    const QByteArray key = fromHex("603deb1015ca71be2b73aef0857d7781"
                                   "1f352c073b6108d72d9810a30914dff4");
    const QByteArray iv = fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = fromHex("6bc1bee22e409f96e93d7e117393172a"
                                     "ae2d8a571e03ac9c9eb76fac45af8e51"
                                     "30c81c46a35ce411e5fbc1191a0a52ef"
                                     "f69f2445df4f9b17ad2b417be66c3710");
    const QByteArray cipher = fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"
                                      "9cfc4e967edb808d679f777bc6702c7d"
                                      "39f23369a9d9bacfa530e26304231461"
                                      "b2eb05e2c39be9fcda6c19078c6a9d1b");
    // The PKCS#7 block that follows a 64-byte input under this key and vector.
    const QByteArray padBlock = fromHex("3f461796d6b0d6b2e0c2a72b4d80e644");

    QByteArray out(plain.size() + Encrypt::BlockLength, '\0');
    int n = Encrypt::encryptBuffer(bytes(plain), int(plain.size()), bytes(key), bytes(iv),
                                   reinterpret_cast<uchar *>(out.data()));
    QCOMPARE(n, 80);
    QCOMPARE(out.left(64), cipher);
    QCOMPARE(out.mid(64, 16), padBlock);

    const QByteArray padded = cipher + padBlock;
    QByteArray back(padded.size() + Encrypt::BlockLength, '\0');
    n = Encrypt::decryptBuffer(bytes(padded), int(padded.size()), bytes(key), bytes(iv),
                               reinterpret_cast<uchar *>(back.data()));
    QCOMPARE(n, 64);
    QCOMPARE(back.left(n), plain);

    // Without its padding block the vector's last block is not valid padding.
    n = Encrypt::decryptBuffer(bytes(cipher), int(cipher.size()), bytes(key), bytes(iv),
                               reinterpret_cast<uchar *>(back.data()));
    QCOMPARE(n, -1);
}

void TestEncrypt::bufferErrors()
{
    const QByteArray key(32, '\x11');
    const QByteArray iv(16, '\x22');
    QByteArray out(64, '\0');
    uchar *o = reinterpret_cast<uchar *>(out.data());

    // Empty input: one block of padding, which decrypts to nothing.
    QCOMPARE(Encrypt::encryptBuffer(nullptr, 0, bytes(key), bytes(iv), o), 16);
    const QByteArray block = out.left(16);
    QByteArray back(32, '\0');
    QCOMPARE(Encrypt::decryptBuffer(bytes(block), 16, bytes(key), bytes(iv),
                                    reinterpret_cast<uchar *>(back.data())),
             0);

    const QByteArray odd(17, 'x');
    QCOMPARE(Encrypt::decryptBuffer(bytes(odd), 17, bytes(key), bytes(iv), o), -1);
    QCOMPARE(Encrypt::decryptBuffer(bytes(odd), 0, bytes(key), bytes(iv), o), -1);
    QCOMPARE(Encrypt::encryptBuffer(bytes(odd), -1, bytes(key), bytes(iv), o), -1);
    QCOMPARE(Encrypt::encryptBuffer(bytes(odd), 17, nullptr, bytes(iv), o), -1);
    QCOMPARE(Encrypt::encryptBuffer(bytes(odd), 17, bytes(key), nullptr, o), -1);
    QCOMPARE(Encrypt::encryptBuffer(bytes(odd), 17, bytes(key), bytes(iv), nullptr), -1);
}

void TestEncrypt::roundTrip_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("fileSize");

    QTest::newRow("empty") << 0 << 16;
    QTest::newRow("1") << 1 << 16;
    QTest::newRow("15") << 15 << 16;
    QTest::newRow("16") << 16 << 32;
    QTest::newRow("17") << 17 << 32;
    QTest::newRow("100000") << 100000 << 100016;
}

void TestEncrypt::roundTrip()
{
    QFETCH(int, length);
    QFETCH(int, fileSize);

    QByteArray plain(length, '\0');
    for (int i = 0; i < length; ++i)
        plain[i] = char(i * 7 + 3);
    const QString file = path(QStringLiteral("round-%1.bin").arg(length));
    Encrypt enc;
    QCOMPARE(enc.encryptToFile(plain, native(file).constData()), 1);
    const QByteArray written = readAll(file);
    QCOMPARE(written.size(), fileSize);

    // Fixed key and vector: the same content always gives the same file.
    QCOMPARE(enc.encryptToFile(plain, native(file).constData()), 1);
    QCOMPARE(readAll(file), written);

    QCOMPARE(enc.decryptFile(native(file).constData()), plain);
    QCOMPARE(countLines(QStringLiteral("[ERROR]")), 0);
}

void TestEncrypt::opensslReadsOurFiles_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one block minus one") << QByteArray(15, 'a');
    QTest::newRow("json") << QByteArray("{\"servers\":[{\"host\":\"10.0.0.1\",\"port\":443}]}");
}

void TestEncrypt::opensslReadsOurFiles()
{
    if (m_openssl.isEmpty())
        QSKIP("openssl CLI not installed");
    QFETCH(QByteArray, plain);

    const QString enc = path(QStringLiteral("ours.bin"));
    const QString dec = path(QStringLiteral("ours.plain"));
    QFile::remove(dec);
    QCOMPARE(Encrypt().encryptToFile(plain, native(enc).constData()), 1);
    const HexKeySet k = primaryHex();
    QVERIFY(openssl({"enc", "-d", "-aes-256-cbc", "-K", k.key, "-iv", k.iv, "-in", enc, "-out", dec}));
    QCOMPARE(readAll(dec), plain);
}

void TestEncrypt::weReadOpensslFiles_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("primary, empty") << false << QByteArray();
    QTest::newRow("primary, 33 bytes") << false << QByteArray(33, '\x01');
    QTest::newRow("primary, text") << false << QByteArray("hash journal\n");
    // The primary attempt fails on its padding, then the fallback set reads it.
    QTest::newRow("fallback, text") << true << printablePlain();
    QTest::newRow("fallback, 16 bytes") << true << QByteArray(16, 'z');
}

void TestEncrypt::weReadOpensslFiles()
{
    if (m_openssl.isEmpty())
        QSKIP("openssl CLI not installed");
    QFETCH(bool, fallback);
    QFETCH(QByteArray, plain);

    const QString in = path(QStringLiteral("cli.plain"));
    const QString out = path(QStringLiteral("cli.bin"));
    QVERIFY(writeRaw(in, plain));
    const HexKeySet k = fallback ? fallbackHex() : primaryHex();
    QVERIFY(!k.key.isEmpty());
    QVERIFY(openssl({"enc", "-aes-256-cbc", "-K", k.key, "-iv", k.iv, "-in", in, "-out", out}));

    QCOMPARE(Encrypt().decryptFile(native(out).constData()), plain);
    QCOMPARE(countLines(QStringLiteral("[ERROR]")), 0);
}

void TestEncrypt::foreignKeyFails()
{
    if (m_openssl.isEmpty())
        QSKIP("openssl CLI not installed");
    const QString in = path(QStringLiteral("foreign.plain"));
    const QString out = path(QStringLiteral("foreign.bin"));
    QVERIFY(writeRaw(in, printablePlain()));
    QVERIFY(openssl({"enc", "-aes-256-cbc", "-K",
                     "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", "-iv",
                     "0f0e0d0c0b0a09080706050403020100", "-in", in, "-out", out}));

    QCOMPARE(Encrypt().decryptFile(native(out).constData()), QByteArray());
    QCOMPARE(countLines(QStringLiteral("[ERROR] Encrypt :: Decrypt file :: decrypt failed")), 1);
    QCOMPARE(g_log.size(), 1);
}

void TestEncrypt::damagedFile_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<QByteArray>("append");
    QTest::addColumn<int>("flip");

    // The file of printablePlain() is 112 bytes.
    QTest::newRow("last byte cut") << 111 << QByteArray() << -1;
    QTest::newRow("one byte added") << 112 << QByteArray("x") << -1;
    QTest::newRow("cut to 1 byte") << 1 << QByteArray() << -1;
    QTest::newRow("last block cut") << 96 << QByteArray() << -1;
    QTest::newRow("cut to one block") << 16 << QByteArray() << -1;
    QTest::newRow("block of zeros added") << 112 << QByteArray(16, '\0') << -1;
    QTest::newRow("last byte changed") << 112 << QByteArray() << 111;
    QTest::newRow("byte of the last block changed") << 112 << QByteArray() << 100;
}

void TestEncrypt::damagedFile()
{
    QFETCH(int, keep);
    QFETCH(QByteArray, append);
    QFETCH(int, flip);

    const QByteArray plain = printablePlain();
    const QString file = path(QStringLiteral("damaged.bin"));
    Encrypt enc;
    QCOMPARE(enc.encryptToFile(plain, native(file).constData()), 1);
    QByteArray data = readAll(file);
    QCOMPARE(data.size(), 112);
    data = data.left(keep) + append;
    if (flip >= 0)
        data[flip] = char(data[flip] ^ 0x01);
    QVERIFY(writeRaw(file, data));

    // Never a part of the plain text passed off as the content.
    QCOMPARE(enc.decryptFile(native(file).constData()), QByteArray());
    QCOMPARE(countLines(QStringLiteral("[ERROR] Encrypt :: Decrypt file :: decrypt failed")), 1);
}

void TestEncrypt::readFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing") << QStringLiteral("missing.bin")
                             << QStringLiteral("[ERROR] Encrypt :: read file :: open failed: ");
    QTest::newRow("directory") << QStringLiteral("a-directory")
                               << QStringLiteral("[ERROR] Encrypt :: read file :: open failed: ");
    QTest::newRow("empty") << QStringLiteral("empty.bin") << QString();
}

void TestEncrypt::readFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, cause);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("a-directory")));
    QVERIFY(writeRaw(path(QStringLiteral("empty.bin")), QByteArray()));

    QCOMPARE(Encrypt().decryptFile(native(path(name)).constData()), QByteArray());
    QCOMPARE(countLines(QStringLiteral("[ERROR] Encrypt :: Decrypt file :: read failed")), 1);
    if (!cause.isEmpty())
        QCOMPARE(countLines(cause), 1);
    QCOMPARE(g_log.size(), cause.isEmpty() ? 1 : 2);
}

void TestEncrypt::readFile()
{
    Encrypt enc;
    uchar *buffer = reinterpret_cast<uchar *>(1);
    QCOMPARE(enc.readFile(nullptr, &buffer), -1);
    QCOMPARE(enc.readFile("x", nullptr), -1);
    QCOMPARE(countLines(QStringLiteral("[ERROR] Encrypt :: read file :: invalid args")), 2);

    const QString file = path(QStringLiteral("raw.bin"));
    QVERIFY(writeRaw(file, QByteArray("\x00\x01\x02 raw", 7)));
    buffer = nullptr;
    QCOMPARE(enc.readFile(native(file).constData(), &buffer), 7);
    QVERIFY(buffer);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 7), QByteArray("\x00\x01\x02 raw", 7));
    delete[] buffer;

    QVERIFY(writeRaw(file, QByteArray()));
    buffer = reinterpret_cast<uchar *>(1);
    QCOMPARE(enc.readFile(native(file).constData(), &buffer), 0);
    QCOMPARE(buffer, nullptr);
}

void TestEncrypt::writeCreatesDirectories()
{
    const QString file = path(QStringLiteral("new/deeper/hash.json"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("new"))));
    QCOMPARE(Encrypt().encryptToFile("{}", native(file).constData()), 1);
    QCOMPARE(Encrypt().decryptFile(native(file).constData()), QByteArray("{}"));
}

void TestEncrypt::writeRefusesBadArgs()
{
    Encrypt enc;
    const QString file = path(QStringLiteral("refused.bin"));
    const QByteArray p = native(file);
    const uchar data[1] = {1};
    QCOMPARE(enc.writeToFile(p.constData(), data, 0), -1);
    QCOMPARE(enc.writeToFile(p.constData(), data, -5), -1);
    QCOMPARE(enc.writeToFile(p.constData(), nullptr, 1), -1);
    QCOMPARE(enc.writeToFile(nullptr, data, 1), -1);
    QCOMPARE(countLines(QStringLiteral("[ERROR] Encrypt :: write to file :: invalid args")), 4);
    QVERIFY(!QFileInfo::exists(file));

    QCOMPARE(enc.writeToFile(p.constData(), data, 1), 1);
    QCOMPARE(readAll(file), QByteArray("\x01", 1));
}

void TestEncrypt::writeCannotCreateDirectory()
{
    // A regular file stands where the directory should be.
    const QString blocker = path(QStringLiteral("blocker"));
    QVERIFY(writeRaw(blocker, "plain file"));
    const QString file = blocker + QStringLiteral("/sub/out.bin");
    QCOMPARE(Encrypt().encryptToFile("data", native(file).constData()), -1);
    QCOMPARE(countLines(QStringLiteral("[ERROR] Encrypt :: write to file :: cannot create directory: ")
                        + QDir(blocker + QStringLiteral("/sub")).absolutePath()),
             1);
    QCOMPARE(readAll(blocker), QByteArray("plain file"));
}

void TestEncrypt::writeOverDirectoryFails()
{
    const QString target = path(QStringLiteral("target-is-dir"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("target-is-dir")));
    QCOMPARE(Encrypt().encryptToFile("data", native(target).constData()), -1);
    QCOMPARE(countLines(QStringLiteral("[ERROR] Encrypt :: write to file :: ")), 1);
    QVERIFY(QFileInfo(target).isDir());
}

void TestEncrypt::failedWriteKeepsPreviousFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("hash.json"));
    const QByteArray p = native(file);
    Encrypt enc;
    const QByteArray before("{\"previous\":true}");
    QCOMPARE(enc.encryptToFile(before, p.constData()), 1);
    const QByteArray beforeBytes = readAll(file);

    // Limit this process's file size so that the new content fails part-way.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int result = enc.encryptToFile(QByteArray(256 * 1024, 'n'), p.constData());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(result, -1);
    QCOMPARE(countLines(QStringLiteral("[ERROR] Encrypt :: write to file :: write failed: "))
                 + countLines(QStringLiteral("[ERROR] Encrypt :: write to file :: commit failed: ")),
             1);
    QCOMPARE(readAll(file), beforeBytes);
    QCOMPARE(enc.decryptFile(p.constData()), before);
    // No temporary file is left beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"hash.json"});
}

QTEST_GUILESS_MAIN(TestEncrypt)
#include "tst_encrypt.moc"
