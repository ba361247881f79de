#include "DataProtection.h"

#include "platform/OwnedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

#include <sodium.h>

namespace {

const QString protectedMark = QStringLiteral("protected:v1:");

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

struct KeyFile
{
    QByteArray key;  // empty when there is no usable key
    QString problem; // why a file that is there cannot serve as the key
};

QMutex &keyFolderMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &keyFolder()
{
    static QString folder;
    return folder;
}

// Why the key at path must be left alone: its folder is open to other users,
// or the path is a link or another user's file. Empty when it may be used.
QString unsafeBecause(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (const QString problem = OwnedPath::privateFolderProblem(folder); !problem.isEmpty())
        return QStringLiteral("folder %1: %2").arg(folder, problem);
    return OwnedPath::fileProblem(path);
}

KeyFile readKey(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile file;
    QString problem;
    if (!OwnedPath::openForReading(file, path, &problem))
        return {{}, problem};
    const QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
    if (key.size() != int(crypto_secretbox_KEYBYTES))
        return {{}, QStringLiteral("size=%1 expected=%2").arg(file.size()).arg(crypto_secretbox_KEYBYTES)};
    return {key, {}};
}

// Writes a new random key, mode 0600, replacing the file atomically.
QByteArray createKey(const QString &path)
{
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    QSaveFile file(path);
    // Set the mode before the key reaches the disk.
    if (file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(key) == key.size() && file.commit())
        return key;
    qWarning().noquote() << QStringLiteral("[Auth] 凭据保护密钥写入失败，登录信息不会被记住 path=%1 error=%2")
                                .arg(path, file.errorString());
    return {};
}

QByteArray userKey(bool createWhenMissing)
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    const QString path = DataProtection::keyFilePath();
    if (!createWhenMissing && !QFileInfo::exists(path))
        return {};
    // A link would be followed by the save file and by the read, and in a
    // folder open to others the key is not the user's alone.
    if (const QString unsafe = unsafeBecause(path); !unsafe.isEmpty()) {
        qWarning().noquote() << QStringLiteral("[Auth] 凭据保护密钥位置不安全，登录信息不会被记住 path=%1 reason=%2")
                                    .arg(path, unsafe);
        return {};
    }
    const KeyFile found = readKey(path);
    if (!found.key.isEmpty())
        return found.key;
    if (found.problem.isEmpty())
        return createWhenMissing ? createKey(path) : QByteArray();
    // Whatever the damaged file once protected is lost either way; a new key
    // lets the next sign-in be remembered again.
    qWarning().noquote() << QStringLiteral("[Auth] 凭据保护密钥无法使用，将换用新密钥，需重新登录一次 path=%1 reason=%2")
                                .arg(path, found.problem);
    return createKey(path);
}

} // namespace

QString DataProtection::keyFilePath()
{
    QMutexLocker lock(&keyFolderMutex());
    const QString folder = keyFolder().isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                     + QStringLiteral("/Vessin")
                               : keyFolder();
    return folder + QStringLiteral("/protection.key");
}

void DataProtection::setKeyFolder(const QString &folder)
{
    QMutexLocker lock(&keyFolderMutex());
    keyFolder() = folder;
}

bool DataProtection::isProtected(const QString &storedText)
{
    return storedText.startsWith(protectedMark);
}

QString DataProtection::protect(const QString &plainText)
{
    if (!sodiumReady())
        return {};
    const QByteArray key = userKey(true);
    if (key.isEmpty())
        return {};
    const QByteArray message = plainText.toUtf8();
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    return protectedMark + QString::fromLatin1(sealed.toBase64());
}

QString DataProtection::unprotect(const QString &storedText)
{
    if (!isProtected(storedText))
        return storedText;
    if (!sodiumReady())
        return {};
    const QByteArray key = userKey(false);
    const QByteArray sealed = QByteArray::fromBase64(storedText.mid(protectedMark.size()).toLatin1());
    const int overhead = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    if (key.isEmpty() || sealed.size() < overhead)
        return {};
    QByteArray message(sealed.size() - overhead, Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(sealed.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return {};
    return QString::fromUtf8(message);
}
