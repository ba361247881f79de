#pragma once

#include <QByteArray>
#include <QString>

// Protects credentials for the signed-in operating-system user before they go
// into the settings store. On Linux: libsodium's secretbox with a random key of
// this user, kept in a file only the user can read (~/.config/Vessin/protection.key).
// A key file that cannot serve as a key (wrong size, unreadable) is replaced by a
// new key with a warning: what the old key protected can no longer be opened.
// The key is neither read from nor written to a folder that another user can
// write to, nor through a link or into another user's file at its path: then
// nothing can be protected (or opened), and the warning says why.
class DataProtection
{
public:
    // "protected:v1:" followed by Base64 of nonce and ciphertext, or an empty
    // text when the value could not be protected (nothing is stored then).
    static QString protect(const QString &plainText);

    // A protected text gives its plain value; a text without the mark is a
    // value stored in the clear and is returned as it stands. A protected text
    // that cannot be opened (other key, damaged) gives an empty text.
    static QString unprotect(const QString &storedText);

    static bool isProtected(const QString &storedText);

    // The key file: protection.key in the folder given to setKeyFolder, else
    // in the user's configuration folder of the program.
    static QString keyFilePath();
    static void setKeyFolder(const QString &folder);
};
