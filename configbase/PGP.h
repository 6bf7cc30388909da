#pragma once
// The cipher and hash objects behind stored database passwords and user
// password hashes, over OpenSSL's EVP interface. Algorithm numbers are the
// system's own: cipher 2 is Triple DES, hash 1 is MD5.
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// A library error: its code and the library's text for it; 0 for the
// errors of this layer's own.
class EPGP : public Exception {
public:
    EPGP(std::uint32_t code, const QString& message) : Exception(message), ErrorCode(code) {}
    std::uint32_t ErrorCode;
};

// The common base; the library needs no start or clean-up of its own.
class TPGPObject {
public:
    TPGPObject() = default;
    virtual ~TPGPObject() = default;
    TPGPObject(const TPGPObject&) = delete;
    TPGPObject& operator=(const TPGPObject&) = delete;
};

constexpr int PGPCipherTripleDES = 2;
constexpr int PGPHashMD5 = 1;

// A symmetric cipher of one algorithm, block by block without chaining.
class TPGPSymmetricCipher : public TPGPObject {
public:
    explicit TPGPSymmetricCipher(int algorithm);
    ~TPGPSymmetricCipher() override;

    // Sets the key: KeySize bytes.
    void Init(const QByteArray& key);
    // One block of BlockSize bytes.
    void Encrypt(const void* input, void* output);
    void Decrypt(const void* input, void* output);

    std::int32_t KeySize = 0;
    std::int32_t BlockSize = 0;

protected:
    void RequireKey() const;
    const void* m_cipher = nullptr;  // EVP_CIPHER of the algorithm in CBC mode
    QByteArray m_key;
};

// CBC over the cipher, started from a zero vector on every call.
class TPGPCBC : public TPGPSymmetricCipher {
public:
    // Raises EPGP "Длинна ключа не соответствует алгоритму шифрования" when
    // the algorithm's key size is not the expected one.
    TPGPCBC(int algorithm, int expectedKeySize);

    // Length a multiple of BlockSize, else EPGP.
    void Encrypt(const void* input, int length, void* output);
    void Decrypt(const void* input, int length, void* output);

    // The stored form: decimal length, line feed, the text in code page
    // 1251, 1 to BlockSize padding bytes; encrypted and written as
    // upper-case hexadecimal. A text the code page cannot hold as it is
    // raises PasswordBytes's exception: it would decrypt to another one.
    QString EncryptText(const QString& text);
    // Back from the stored form; "Длинна строки данных должна быть кратной
    // двум" for an odd length, "Неверный символ" for a character other than
    // 0-9 and A-F.
    QString DecryptText(const QString& hex);
};

// A password's bytes in code page 1251, which must hold every character
// as it is: a nearest one would store another password. Otherwise raises
// Exception "Пароль содержит знак, которого нет в кодировке CP1251",
// naming no character of it.
QByteArray PasswordBytes(const QString& password);

class TPGPHash : public TPGPObject {
public:
    explicit TPGPHash(int algorithm);
    ~TPGPHash() override;

    // The digest of the text's bytes in code page 1251, as upper-case
    // hexadecimal (two digits a byte); a character the code page lacks
    // counts as byte 0x1A. For checking a typed password against a hash.
    QString HashText(const QString& text);
    // The same digest of a password to be stored: PasswordBytes's
    // exception for one the code page cannot hold as it is.
    QString HashPassword(const QString& password);
    QByteArray HashBytes(const QByteArray& data);

    std::int32_t HashSize = 0;

private:
    const void* m_digest = nullptr;  // EVP_MD
};
