/*
 * Encrypts and decrypts whole files in memory with AES-256 in CBC mode. decryptFile loads a file
 * with readFile and hands it to decrypt, which tries the primary key set and then the fallback
 * one. encryptToFile goes the other way, with the primary set only, and ends in writeToFile. Both
 * directions meet in runCipher, and lengths stay at least one block below INT_MAX so that the
 * padded size still fits an int.
 */
#include "encrypt.h"

#include "logger.h"
#include "lumora_build_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The key is the first 32 characters of the material, the vector the last 16,
// each character taken as its own byte.
static_assert(sizeof(LUMORA_FILE_KEY_MATERIAL) - 1 == Encrypt::KeyLength + Encrypt::IvLength,
              "LUMORA_FILE_KEY_MATERIAL must hold 48 characters");

namespace {

// A descriptor closed when it goes out of scope.
struct OpenFile
{
    // Negative when the open failed; the destructor then has nothing to close.
    int fd;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Key and vector on the stack, wiped when they go out of scope.
struct KeySet
{
    unsigned char key[Encrypt::KeyLength];
    unsigned char iv[Encrypt::IvLength];
    ~KeySet()
    {
        // OPENSSL_cleanse is used because a plain memset on memory about to go out of scope may be
        // optimized away.
        OPENSSL_cleanse(key, sizeof key);
        OPENSSL_cleanse(iv, sizeof iv);
    }
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Returns the number of bytes written to out, or -1. out needs room for length + BlockLength
// bytes, as encryption always adds padding: 20 bytes give 16 from the update and 16 from the final
// call, 32 in all, and an exact 32 bytes give 48.
int runCipher(bool encrypt, const unsigned char *in, int length, const unsigned char *key,
              const unsigned char *iv, unsigned char *out)
{
    if ((!in && length != 0) || length < 0 || length > INT_MAX - Encrypt::BlockLength || !key
        || !iv || !out)
        return -1;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return -1;
    int result = -1;
    int updateLength = 0;
    int finalLength = 0;
    // Stands in for a null input of length 0, so that OpenSSL gets a valid pointer; the byte
    // itself is not processed.
    static const unsigned char empty = 0;
    const unsigned char *input = in ? in : &empty;
    // When decrypting, the padding is checked in the final call. A wrong key therefore tends to
    // fail there, after the update has already written to out.
    if (EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) == 1
        && EVP_CipherUpdate(ctx, out, &updateLength, input, length) == 1
        && EVP_CipherFinal_ex(ctx, out + updateLength, &finalLength) == 1)
        result = updateLength + finalLength;
    EVP_CIPHER_CTX_free(ctx);
    return result;
}

} // namespace

int Encrypt::encryptBuffer(const unsigned char *in, int length, const unsigned char *key,
                           const unsigned char *iv, unsigned char *out)
{
    return runCipher(true, in, length, key, iv, out);
}

int Encrypt::decryptBuffer(const unsigned char *in, int length, const unsigned char *key,
                           const unsigned char *iv, unsigned char *out)
{
    return runCipher(false, in, length, key, iv, out);
}

// Takes exactly two hex digits, of either case, per output byte. All digits are checked before the
// first write, so false leaves out untouched.
bool Encrypt::hexToBytes(const char *text, int length, unsigned char *out, int outLength)
{
    if (!text || !out || outLength < 0 || length % 2 != 0 || length != 2 * outLength)
        return false;
    for (int i = 0; i < length; ++i) {
        if (hexValue(text[i]) < 0)
            return false;
    }
    // For example "3a" gives 3 << 4 | 10 = 58.
    for (int i = 0; i < outLength; ++i)
        out[i] = static_cast<unsigned char>(hexValue(text[2 * i]) << 4 | hexValue(text[2 * i + 1]));
    return true;
}

void Encrypt::primaryKeySet(unsigned char key[KeyLength], unsigned char iv[IvLength])
{
    static const char material[] = LUMORA_FILE_KEY_MATERIAL;
    // The static_assert above fixes the length, so both copies stay inside the text and leave out
    // its closing null.
    std::memcpy(key, material, KeyLength);
    std::memcpy(iv, material + KeyLength, IvLength);
}

// These texts are hex, unlike the primary material, and sizeof counts the closing null, hence the
// - 1. On false, key may already have been replaced, because it is converted before the vector.
bool Encrypt::fallbackKeySet(unsigned char key[KeyLength], unsigned char iv[IvLength])
{
    static const char keyText[] = LUMORA_FILE_FALLBACK_KEY;
    static const char ivText[] = LUMORA_FILE_FALLBACK_IV;
    return hexToBytes(keyText, int(sizeof keyText) - 1, key, KeyLength)
        && hexToBytes(ivText, int(sizeof ivText) - 1, iv, IvLength);
}

QByteArray Encrypt::decryptFile(const char *path) const
{
    unsigned char *cipher = nullptr;
    const int cipherLength = readFile(path, &cipher);
    // 0 means an empty file and -1 an error. Neither comes with a buffer, so there is nothing to
    // free here.
    if (cipherLength <= 0) {
        logText("[ERROR] Encrypt :: Decrypt file :: read failed");
        return QByteArray();
    }
    const QByteArray result = decrypt(cipher, cipherLength);
    delete[] cipher;
    return result;
}

// The encrypted form of an empty text also decrypts to an empty array, so an empty result alone
// does not prove a failure.
QByteArray Encrypt::decrypt(const unsigned char *cipher, int cipherLength)
{
    if (!cipher || cipherLength <= 0 || cipherLength > INT_MAX - BlockLength)
        return QByteArray();
    const int plainCapacity = cipherLength + BlockLength;
    unsigned char *plain = new (std::nothrow) unsigned char[plainCapacity];
    if (!plain) {
        logText("[ERROR] Encrypt :: Decrypt file :: alloc failed");
        return QByteArray();
    }

    // The inner block ends the life of keys as soon as the cipher is done, which wipes the key
    // bytes before the result is built.
    int plainLength;
    {
        KeySet keys;
        primaryKeySet(keys.key, keys.iv);
        plainLength = decryptBuffer(cipher, cipherLength, keys.key, keys.iv, plain);
        // Reached when the first attempt reports an error. The second one reuses keys and writes
        // plain again from its start.
        if (plainLength < 0 && fallbackKeySet(keys.key, keys.iv))
            plainLength = decryptBuffer(cipher, cipherLength, keys.key, keys.iv, plain);
    }

    QByteArray result;
    if (plainLength >= 0)
        result = QByteArray(reinterpret_cast<const char *>(plain), plainLength);
    else
        logText("[ERROR] Encrypt :: Decrypt file :: decrypt failed");

    // result holds its own copy by now. The whole capacity is wiped, not just plainLength, because
    // a failed attempt can leave decrypted bytes behind too.
    OPENSSL_cleanse(plain, size_t(plainCapacity));
    delete[] plain;
    return result;
}

// Returns 1 once the file is in place, otherwise -1. An empty plain still produces one block of
// padding, so the file written is never empty and readFile does not mistake it for one.
int Encrypt::encryptToFile(const QByteArray &plain, const char *path) const
{
    if (plain.size() > INT_MAX - BlockLength) {
        logText("[ERROR] Encrypt :: Encrypt to file :: alloc failed");
        return -1;
    }
    const int capacity = int(plain.size()) + BlockLength;
    unsigned char *cipher = new (std::nothrow) unsigned char[capacity];
    if (!cipher) {
        logText("[ERROR] Encrypt :: Encrypt to file :: alloc failed");
        return -1;
    }

    int cipherLength;
    {
        KeySet keys;
        primaryKeySet(keys.key, keys.iv);
        cipherLength = encryptBuffer(reinterpret_cast<const unsigned char *>(plain.constData()),
                                     int(plain.size()), keys.key, keys.iv, cipher);
    }

    int result = -1;
    if (cipherLength < 0)
        logText("[ERROR] Encrypt :: Encrypt to file :: encrypt failed");
    else
        result = writeToFile(path, cipher, cipherLength);

    OPENSSL_cleanse(cipher, size_t(capacity));
    delete[] cipher;
    return result;
}

// Returns the length and gives the caller a buffer to release with delete[]. With 0 or -1 no
// buffer is handed over.
int Encrypt::readFile(const char *path, unsigned char **out) const
{
    if (!path || !out) {
        logText("[ERROR] Encrypt :: read file :: invalid args");
        return -1;
    }
    *out = nullptr;

    // One open, one fstat and the reads: a day index reads thousands of these.
    const OpenFile file{::open(path, O_RDONLY | O_CLOEXEC)};
    struct stat st;
    // errno is copied at once, since later calls may change it before the message is built.
    int error = 0;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;  // as QFile refuses a folder
    if (error) {
        logLine(QStringLiteral("[ERROR] Encrypt :: read file :: open failed: ") + qt_error_string(error));
        return -1;
    }

    const qint64 size = qint64(st.st_size);
    if (size <= 0)
        return 0;
    // The length travels as an int and decryption needs one more block.
    if (size > INT_MAX - BlockLength) {
        logText("[ERROR] Encrypt :: read file :: memory allocation failed");
        return -1;
    }

    unsigned char *buffer = new (std::nothrow) unsigned char[size_t(size)];
    if (!buffer) {
        logText("[ERROR] Encrypt :: read file :: memory allocation failed");
        return -1;
    }
    qint64 got = 0;
    // read may return fewer bytes than asked, and an interrupted call is repeated. A return of 0
    // means the file became shorter after fstat, which is reported below as an incomplete read.
    while (got < size) {
        const ssize_t n = ::read(file.fd, buffer + got, size_t(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    if (got < size) {
        delete[] buffer;
        logText("[ERROR] Encrypt :: read file :: incomplete read");
        return -1;
    }
    *out = buffer;
    return int(size);
}

int Encrypt::writeToFile(const char *path, const unsigned char *data, qint64 length) const
{
    if (!path || !data || length <= 0) {
        logText("[ERROR] Encrypt :: write to file :: invalid args");
        return -1;
    }

    const QString fileName = QFile::decodeName(path);
    const QDir dir = QFileInfo(fileName).absoluteDir();
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
        logLine(QStringLiteral("[ERROR] Encrypt :: write to file :: cannot create directory: ")
                + dir.absolutePath());
        return -1;
    }

    // QSaveFile writes to a temporary file and renames it over the target in commit. A failure
    // before that leaves an earlier file at this path as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        logLine(QStringLiteral("[ERROR] Encrypt :: write to file :: open failed: ")
                + file.errorString());
        return -1;
    }
    qint64 written = 0;
    while (written < length) {
        const qint64 n = file.write(reinterpret_cast<const char *>(data) + written, length - written);
        if (n <= 0) {
            logLine(QStringLiteral("[ERROR] Encrypt :: write to file :: write failed: ")
                    + file.errorString());
            file.cancelWriting();
            return -1;
        }
        written += n;
    }
    if (!file.commit()) {
        logLine(QStringLiteral("[ERROR] Encrypt :: write to file :: commit failed: ")
                + file.errorString());
        return -1;
    }
    return 1;
}
