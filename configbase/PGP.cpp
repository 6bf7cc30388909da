/*
 * Encrypts and decrypts byte blocks and short texts and computes digests through OpenSSL's EVP
 * interface, turning failures into EPGP. A cipher object picks its EVP cipher when constructed,
 * takes a key through Init and then hands its work to RunCipher, which builds a new context for
 * the call, so the key is the only state carried from one call to the next. The text methods add a
 * layer on top: text to code page 1251 bytes, then cipher or digest, then upper-case hexadecimal,
 * with DecryptText going the other way. Init has to precede encryption and decryption; a hash
 * object is ready once constructed.
 */
#include "configbase/PGP.h"

#include "platform/CodePage.h"

#include <QRandomGenerator>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace {

// The library's first queued error, with its text; the queue is emptied so
// that a later error is not blamed on this one.
[[noreturn]] void RaiseLibraryError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    char text[1000] = {};
    // A zero code means the queue held nothing; the text then stays empty and the general message
    // below takes its place.
    if (code)
        ERR_error_string_n(code, text, sizeof text);
    QString message = QString::fromLatin1(text).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("Ошибка библиотеки шифрования");
    throw EPGP(std::uint32_t(code), message);
}

// The EVP calls checked here return 1 for success. Anything else becomes an exception, so calls
// can follow one another without tests in between.
void Check(int result)
{
    if (result != 1)
        RaiseLibraryError();
}

// Lets the unique_ptr free the context also when a Check between creation and the end throws.
struct TCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, TCtxFree>;

TCipherCtx NewCipherCtx()
{
    TCipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        RaiseLibraryError();
    return ctx;
}

// Runs the cipher over whole blocks, from a zero vector, without padding.
void RunCipher(const EVP_CIPHER* cipher, const QByteArray& key, bool encrypt, const void* input, int length,
               void* output)
{
    // With padding off a partial block could not be finished. For 8-byte blocks 16 passes and 20
    // raises; the sign is tested separately because -8 % 8 is 0 too.
    if (length < 0 || length % EVP_CIPHER_get_block_size(cipher) != 0)
        throw EPGP(0, QStringLiteral("Длина данных не кратна размеру блока шифра"));
    const unsigned char iv[EVP_MAX_IV_LENGTH] = {};
    TCipherCtx ctx = NewCipherCtx();
    // The library takes as many bytes from the key as the cipher needs and is not told the key's
    // length, so callers rely on Init having matched it to KeySize.
    Check(EVP_CipherInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), iv,
                            encrypt ? 1 : 0));
    // Padding is on by default in a new context. Left on, encryption would write one more block
    // than the input has, past the end of the caller's output.
    Check(EVP_CIPHER_CTX_set_padding(ctx.get(), 0));
    int written = 0;
    Check(EVP_CipherUpdate(ctx.get(), static_cast<unsigned char*>(output), &written,
                           static_cast<const unsigned char*>(input), length));
    int last = 0;
    Check(EVP_CipherFinal_ex(ctx.get(), static_cast<unsigned char*>(output) + written, &last));
}

const EVP_CIPHER* CbcCipherOf(int algorithm)
{
    if (algorithm == PGPCipherTripleDES)
        return EVP_des_ede3_cbc();
    throw EPGP(0, QStringLiteral("Алгоритм шифрования %1 не поддерживается").arg(algorithm));
}

// Compares pointers, which works because the library returns the same static object at every call.
// A new algorithm needs its pair here as well as in CbcCipherOf, or the one-block methods get a
// null cipher.
const EVP_CIPHER* BlockCipherOf(const EVP_CIPHER* cbc)
{
    return cbc == EVP_des_ede3_cbc() ? EVP_des_ede3_ecb() : nullptr;
}

// Gives 0 to 15, with 'A' as 65 - 65 + 10 = 10. Small a to f give -1, so DecryptText refuses them.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- cipher

TPGPSymmetricCipher::TPGPSymmetricCipher(int algorithm)
{
    const EVP_CIPHER* cipher = CbcCipherOf(algorithm);
    if (!cipher)
        RaiseLibraryError();
    // The cipher object belongs to the library, so a plain pointer is kept and the destructor has
    // nothing to free.
    m_cipher = cipher;
    KeySize = EVP_CIPHER_get_key_length(cipher);
    BlockSize = EVP_CIPHER_get_block_size(cipher);
}

TPGPSymmetricCipher::~TPGPSymmetricCipher() = default;

void TPGPSymmetricCipher::Init(const QByteArray& key)
{
    if (key.size() != KeySize)
        throw EPGP(0, QStringLiteral("Длинна ключа не соответствует алгоритму шифрования"));
    m_key = key;
}

// Init stores a key only after checking its size, so a key that is not empty has the full length.
void TPGPSymmetricCipher::RequireKey() const
{
    if (m_key.isEmpty())
        throw EPGP(0, QStringLiteral("Ключ шифрования не задан"));
}

void TPGPSymmetricCipher::Encrypt(const void* input, void* output)
{
    RequireKey();
    RunCipher(BlockCipherOf(static_cast<const EVP_CIPHER*>(m_cipher)), m_key, true, input, BlockSize, output);
}

void TPGPSymmetricCipher::Decrypt(const void* input, void* output)
{
    RequireKey();
    RunCipher(BlockCipherOf(static_cast<const EVP_CIPHER*>(m_cipher)), m_key, false, input, BlockSize, output);
}

// ---------------------------------------------------------------- CBC

TPGPCBC::TPGPCBC(int algorithm, int expectedKeySize) : TPGPSymmetricCipher(algorithm)
{
    if (KeySize != expectedKeySize)
        throw EPGP(0, QStringLiteral("Длинна ключа не соответствует алгоритму шифрования"));
}

// Hides the base class's one-block Encrypt, which has other parameters. The chain starts anew
// here, so a buffer split over two calls gives other bytes than the same buffer in one call.
void TPGPCBC::Encrypt(const void* input, int length, void* output)
{
    RequireKey();
    RunCipher(static_cast<const EVP_CIPHER*>(m_cipher), m_key, true, input, length, output);
}

void TPGPCBC::Decrypt(const void* input, int length, void* output)
{
    RequireKey();
    RunCipher(static_cast<const EVP_CIPHER*>(m_cipher), m_key, false, input, length, output);
}

QByteArray PasswordBytes(const QString& password)
{
    bool complete = false;
    QByteArray bytes = ToCp1251(password, &complete);
    if (!complete)
        throw Exception(QStringLiteral("Пароль содержит знак, которого нет в кодировке ") +
                        CodePageCaption(TCodePage::Cp1251));
    return bytes;
}

QString TPGPCBC::EncryptText(const QString& text)
{
    const QByteArray bytes = PasswordBytes(text);
    // For "abc" this is "3", a line feed and "abc", 5 bytes, so the total is 8 with 3 bytes of
    // padding. A text of 6 bytes makes 8 and goes up to 16, with 8 bytes of padding.
    QByteArray plain = QByteArray::number(bytes.size()) + '\n' + bytes;
    // Always at least one byte of padding, so the stored length never
    // tells the password's length to the block.
    const int total = BlockSize * (int(plain.size()) / BlockSize + 1);
    QRandomGenerator* random = QRandomGenerator::global();
    // Filler bytes lie between 32 and 231. They are drawn anew each time, so encrypting one text
    // twice can give different results, and stored forms cannot be compared to see whether the
    // texts are equal.
    while (plain.size() < total)
        plain.append(char(32 + random->bounded(200)));
    QByteArray cipher(total, '\0');
    Encrypt(plain.constData(), total, cipher.data());
    return QString::fromLatin1(cipher.toHex().toUpper());
}

QString TPGPCBC::DecryptText(const QString& hex)
{
    // The loop below reads digits in pairs. An even length may still be no whole number of blocks:
    // 4 digits make 2 bytes, which RunCipher refuses with EPGP.
    if (hex.size() % 2 != 0)
        throw Exception(QStringLiteral("Длинна строки данных должна быть кратной двум"));
    QByteArray cipher(hex.size() / 2, '\0');
    for (qsizetype i = 0; i < cipher.size(); ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            throw Exception(QStringLiteral("Неверный символ"));
        cipher[i] = char(high * 16 + low);
    }
    QByteArray plain(cipher.size(), '\0');
    Decrypt(cipher.constData(), int(cipher.size()), plain.data());
    // The first line feed ends the length; later ones belong to the text. Without any, the whole
    // decrypted buffer is taken as the text.
    const qsizetype lf = plain.indexOf('\n');
    if (lf < 0)
        return FromCp1251(plain);
    const QByteArray lengthText = plain.left(lf);
    bool ok = false;
    const int length = lengthText.trimmed().toInt(&ok);
    // Comparing the sizes refuses a number with spaces around it: " 6" is 2 bytes but 1 after
    // trimming.
    if (!ok || lengthText.trimmed().size() != lengthText.size())
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(lengthText)));
    // mid takes a negative length as "up to the end", which would bring the padding along; qMax
    // turns it into an empty text. A length beyond the data stops at its end.
    return FromCp1251(plain.mid(lf + 1, qMax(0, length)));
}

// ---------------------------------------------------------------- hash

TPGPHash::TPGPHash(int algorithm)
{
    if (algorithm != PGPHashMD5)
        throw EPGP(0, QStringLiteral("Алгоритм хеширования %1 не поддерживается").arg(algorithm));
    m_digest = EVP_md5();
    if (!m_digest)
        RaiseLibraryError();
    HashSize = EVP_MD_get_size(static_cast<const EVP_MD*>(m_digest));
}

TPGPHash::~TPGPHash() = default;

QByteArray TPGPHash::HashBytes(const QByteArray& data)
{
    struct TFree {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    // A context made for this call keeps one digest from running into the next, so the object can
    // be used again and again.
    std::unique_ptr<EVP_MD_CTX, TFree> ctx(EVP_MD_CTX_new());
    if (!ctx)
        RaiseLibraryError();
    Check(EVP_DigestInit_ex(ctx.get(), static_cast<const EVP_MD*>(m_digest), nullptr));
    Check(EVP_DigestUpdate(ctx.get(), data.constData(), size_t(data.size())));
    QByteArray digest(HashSize, '\0');
    unsigned int size = 0;
    Check(EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &size));
    digest.truncate(int(size));
    return digest;
}

QString TPGPHash::HashText(const QString& text)
{
    return QString::fromLatin1(HashBytes(ToCp1251(text)).toHex().toUpper());
}

QString TPGPHash::HashPassword(const QString& password)
{
    return QString::fromLatin1(HashBytes(PasswordBytes(password)).toHex().toUpper());
}
