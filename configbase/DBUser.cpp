/*
 * Holds a login's password in two forms and converts between them with Triple DES in CBC mode. An
 * empty string marks a form as not made yet; the getters fill it from the other and keep it, while
 * each setter empties the form it doesn't set.
 */
#include "configbase/DBUser.h"

#include "configbase/PGP.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"

QString DefaultPasswordKeyText()
{
    return RegReadString(QStringLiteral("SOFTWARE\\Talvek\\SQL\\Security"), QStringLiteral("PasswordKey"),
                         QStringLiteral("Q7mZ/pLw2RtKx9Vd+cYh3NsE"));
}

namespace {

QByteArray KeyBytes(const QString& keyText)
{
    // Code page 1251 gives one byte per character, so a 24-character key text makes a 24-byte key.
    return ToCp1251(keyText.isEmpty() ? DefaultPasswordKeyText() : keyText);
}

}  // namespace

TDBUser::TDBUser(const TDBUser& other)
    : UserName(other.UserName), EncryptedPassword(other.EncryptedPassword), Password(other.Password)
{
}

TDBUser& TDBUser::operator=(const TDBUser& other)
{
    if (this != &other) {
        UserName = other.UserName;
        EncryptedPassword = other.EncryptedPassword;
        // KeyText stays as it was, so a stored form made under another key needs that key set here
        // before GetPassword.
        Password = other.Password;
    }
    return *this;
}

QString TDBUser::Encrypt(const QString& text) const
{
    const QByteArray key = KeyBytes(KeyText);
    TPGPCBC cbc(PGPCipherTripleDES, int(key.size()));
    cbc.Init(key);
    return cbc.EncryptText(text);
}

QString TDBUser::Decrypt(const QString& hex) const
{
    const QByteArray key = KeyBytes(KeyText);
    TPGPCBC cbc(PGPCipherTripleDES, int(key.size()));
    cbc.Init(key);
    return cbc.DecryptText(hex);
}

QString TDBUser::GetPassword()
{
    if (Password.isEmpty() && !EncryptedPassword.isEmpty())
        Password = Decrypt(EncryptedPassword);
    return Password;
}

void TDBUser::SetPassword(const QString& password)
{
    Password = password;
    // Otherwise GetEncryptedPassword would return the previous password's text.
    EncryptedPassword.clear();
}

QString TDBUser::GetEncryptedPassword()
{
    // With both forms empty the result is empty, and nothing is encrypted.
    if (EncryptedPassword.isEmpty() && !Password.isEmpty())
        EncryptedPassword = Encrypt(Password);
    return EncryptedPassword;
}

void TDBUser::SetEncryptedPassword(const QString& encrypted)
{
    Password.clear();
    EncryptedPassword = encrypted;
}
