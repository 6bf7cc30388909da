#pragma once
// A database login with its password, kept either in plain or in the stored
// form (the encrypted hexadecimal text of the alias file); the other form is
// made on demand.
#include <QString>

// The key of stored passwords: the registry value "PasswordKey" of
// "SOFTWARE\Talvek\SQL\Security", by default the key every installation
// has used, so that stored passwords stay readable.
QString DefaultPasswordKeyText();

class TDBUser {
public:
    TDBUser() = default;
    // Copies the login and both password forms, not the key.
    TDBUser(const TDBUser& other);
    TDBUser& operator=(const TDBUser& other);

    // The plain password, decrypted once from the stored form when needed.
    // A stored text that does not decrypt raises and changes nothing.
    QString GetPassword();
    void SetPassword(const QString& password);
    QString GetEncryptedPassword();
    void SetEncryptedPassword(const QString& encrypted);

    QString Encrypt(const QString& text) const;
    QString Decrypt(const QString& hex) const;

    QString KeyText;  // empty: the default key
    QString UserName;

private:
    QString EncryptedPassword;
    QString Password;
};
