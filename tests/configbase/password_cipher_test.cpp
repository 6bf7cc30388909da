// Stored database passwords (3DES-CBC with a zero vector over "length, line
// feed, text, padding", upper-case hexadecimal) and password hashes (MD5).
// The known answers were computed with the openssl command line.
#include "common/RequestTestUtils.h"

#include "configbase/DBUser.h"
#include "configbase/PGP.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kDefaultKey = "Q7mZ/pLw2RtKx9Vd+cYh3NsE";

QString DecryptWith(const QByteArray& key, const QString& hex)
{
    TPGPCBC cbc(PGPCipherTripleDES, int(key.size()));
    cbc.Init(key);
    return cbc.DecryptText(hex);
}

QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

class PasswordCipher : public ::testing::Test {
protected:
    TTempUserSettings settings;  // no stored key: the default one
};

TEST_F(PasswordCipher, KnownAnswers)
{
    struct Case {
        const char* hex;
        QString plain;
    };
    const Case cases[] = {
        {"A10C250028C0C3CFC2F1D5065EF218F5", QStringLiteral("secret")},      // "6\nsecret" + 8 padding bytes
        {"C4FF960CC2193CFF", QString()},                                     // "0\n" + 6 padding bytes
        {"A34927C20ACD5407C77EECC546BF557C", QStringLiteral("привет")},      // code page 1251
        {"337706A7EAE27459", QStringLiteral("secretAB")},                    // no line feed: all of it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecryptWith(kDefaultKey, c.hex), c.plain) << c.hex;
        TDBUser user;
        user.SetEncryptedPassword(c.hex);
        EXPECT_EQ(user.GetPassword(), c.plain) << c.hex;
    }
    // The raw CBC run gives the same bytes as the reference.
    TPGPCBC cbc(PGPCipherTripleDES, 24);
    cbc.Init(kDefaultKey);
    const QByteArray plain = "6\nsecretABCDEFGH";
    QByteArray out(plain.size(), '\0');
    cbc.Encrypt(plain.constData(), int(plain.size()), out.data());
    EXPECT_EQ(out.toHex().toUpper(), "A10C250028C0C3CFC2F1D5065EF218F5");
}

TEST_F(PasswordCipher, EncryptedLengthAndRoundTrip)
{
    TDBUser user;
    const struct {
        QString plain;
        int hexLength;
    } cases[] = {
        {QString(), 16},                  // "0\n" padded to one block
        {QStringLiteral("12345"), 16},    // seven bytes: one byte of padding
        {QStringLiteral("123456"), 32},   // eight bytes: a whole block of padding
        {QStringLiteral("пароль с пробелом и ;"), 64},  // 24 bytes: a block more
    };
    for (const auto& c : cases) {
        const QString hex = user.Encrypt(c.plain);
        EXPECT_EQ(hex.size(), c.hexLength) << c.plain.toStdString();
        EXPECT_EQ(hex, hex.toUpper());
        EXPECT_EQ(user.Decrypt(hex), c.plain);
    }
}

TEST_F(PasswordCipher, MalformedStoredTexts)
{
    TDBUser user;
    EXPECT_EQ(ErrorOf([&] { user.Decrypt("A10C250028C0C3CFC2F1D5065EF218F"); }),
              "Длинна строки данных должна быть кратной двум");
    EXPECT_EQ(ErrorOf([&] { user.Decrypt("a10c250028c0c3cfc2f1d5065ef218f5"); }), "Неверный символ");
    EXPECT_EQ(ErrorOf([&] { user.Decrypt("A10C25002G"); }), "Неверный символ");
    EXPECT_EQ(ErrorOf([&] { user.Decrypt("AF8BFC4BAAD4D0EF"); }), "'x' is not a valid integer value");
    // Not a whole block: the cipher refuses.
    EXPECT_THROW(user.Decrypt("A10C2500"), EPGP);
}

TEST_F(PasswordCipher, RecordKeepsOneFormAndFailsWithoutChange)
{
    TDBUser user;
    EXPECT_EQ(user.GetPassword(), QString());
    EXPECT_EQ(user.GetEncryptedPassword(), QString());

    user.SetPassword("secret");
    const QString stored = user.GetEncryptedPassword();
    EXPECT_EQ(user.GetEncryptedPassword(), stored) << "encrypted once, then kept";
    EXPECT_EQ(user.Decrypt(stored), "secret");

    user.SetEncryptedPassword("A10C250028C0C3CFC2F1D5065EF218F5");
    EXPECT_EQ(user.GetPassword(), "secret");
    EXPECT_EQ(user.GetEncryptedPassword(), "A10C250028C0C3CFC2F1D5065EF218F5");

    // A stored text that does not decrypt changes nothing and says so again.
    user.SetEncryptedPassword("zz");
    EXPECT_EQ(ErrorOf([&] { user.GetPassword(); }), "Неверный символ");
    EXPECT_EQ(user.GetEncryptedPassword(), "zz");
    EXPECT_EQ(ErrorOf([&] { user.GetPassword(); }), "Неверный символ");

    // Copies take the login and both forms, not the key.
    TDBUser keyed;
    keyed.KeyText = "another key of 24 chars!";
    keyed.UserName = "SYSDBA";
    keyed.SetEncryptedPassword("A10C250028C0C3CFC2F1D5065EF218F5");
    const TDBUser copy(keyed);
    EXPECT_EQ(copy.UserName, "SYSDBA");
    EXPECT_TRUE(copy.KeyText.isEmpty());
    EXPECT_EQ(TDBUser(copy).GetPassword(), "secret");
}

// The stored form holds code page 1251: a password it cannot hold as it is
// would decrypt to another one (a nearest character is another password
// too), so it is refused, in words that show none of it; every character
// of the code page goes through as it is.
TEST_F(PasswordCipher, APasswordTheCodePageCannotHoldIsRefused)
{
    TDBUser user;
    const QString refusal = QStringLiteral("Пароль содержит знак, которого нет в кодировке CP1251");
    for (const QString& password : {QStringLiteral("пароль中"), QStringLiteral("café"), QStringLiteral("😀"),
                                    QStringLiteral("x\u0301")}) {
        SCOPED_TRACE(password.toStdString());
        EXPECT_EQ(ErrorOf([&] { user.Encrypt(password); }), refusal);
        EXPECT_EQ(ErrorOf([&] { TPGPHash(PGPHashMD5).HashPassword(password); }), refusal);
        TDBUser record;
        record.SetPassword(password);
        EXPECT_EQ(ErrorOf([&] { record.GetEncryptedPassword(); }), refusal);
        EXPECT_EQ(record.GetPassword(), password) << "the record keeps what was typed";
    }
    QString every;
    for (int b = 1; b < 256; ++b)
        every += FromCp1251(QByteArray(1, char(b)));
    for (const QString& password : {every, QStringLiteral("€‰§±…«»№")}) {
        EXPECT_EQ(user.Decrypt(user.Encrypt(password)), password);
        EXPECT_EQ(TPGPHash(PGPHashMD5).HashPassword(password), TPGPHash(PGPHashMD5).HashText(password));
    }
}

TEST_F(PasswordCipher, KeyComesFromTheSetting)
{
    EXPECT_EQ(DefaultPasswordKeyText(), QString::fromLatin1(kDefaultKey));
    TDBUser user;
    const QString byDefault = user.Encrypt("secret");

    RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "PasswordKey", "0123456789abcdefghijklmn");
    EXPECT_EQ(user.Decrypt(user.Encrypt("secret")), "secret");
    EXPECT_NE(user.Decrypt("A10C250028C0C3CFC2F1D5065EF218F5"), "secret");
    EXPECT_EQ(DecryptWith(kDefaultKey, byDefault), "secret");

    // A key of the wrong length is refused.
    RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "PasswordKey", "short");
    EXPECT_EQ(ErrorOf([&] { user.Encrypt("secret"); }), "Длинна ключа не соответствует алгоритму шифрования");
}

TEST(PasswordHash, Md5OfCodePage1251)
{
    TPGPHash hash(PGPHashMD5);
    EXPECT_EQ(hash.HashSize, 16);
    EXPECT_EQ(hash.HashText(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(hash.HashText("password"), "5F4DCC3B5AA765D61D8327DEB882CF99");
    EXPECT_EQ(hash.HashText("пароль"), "749789E4982B0C563F6729AAC100A614");
    EXPECT_THROW(TPGPHash(99), EPGP);
}

} // namespace
