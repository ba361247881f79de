#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

class FakeState;
struct FakeRequest;

// The fake service's verdict on the signature headers of one request:
// X-Guid, X-Device-Id, X-Timestamp, X-Nonce, X-Body-SHA256, X-Signature over
// "POST\n<path>\nguid=..\ndevice_id=..\nts=..\nnonce=..\nbody_sha256=..".
class FakeSignatureCheck
{
public:
    enum class Verdict {
        Unsigned,         // no X-Signature header
        Valid,
        MissingHeader,
        BodyHashMismatch, // X-Body-SHA256 is not the hash of the raw body
        UnknownSecret,    // no secret the service issued gives this signature
        GuidMismatch,     // X-Guid, the body's "guid" and the secret's owner differ
        DeviceMismatch,   // X-Device-Id is not the one seen when the secret was issued
        StaleTimestamp,
        NonceReused,
    };

    Verdict verdict = Verdict::Unsigned;
    // The individual findings, for assertions on partly valid requests.
    bool headersPresent = false;
    bool bodyHashMatches = false;
    bool signatureMatches = false; // the HMAC matches a secret the service issued
    bool guidMatches = false;
    bool deviceMatches = false;
    bool timestampFresh = false;
    bool nonceFresh = false;
    qint64 ownerUserId = 0;        // the user the matching secret was issued to
    QString signerToken;           // the token issued with that secret
    QString canonicalText;         // as the service rebuilt it

    bool isSigned() const { return verdict != Verdict::Unsigned; }
    bool isValid() const { return verdict == Verdict::Valid; }
    QString verdictText() const;

    static FakeSignatureCheck inspect(const FakeRequest &request, const FakeState &state,
                                      const QSet<QString> &seenNonces, qint64 nowSeconds,
                                      int timestampToleranceSeconds);

    static QString canonical(const QString &path, const QString &guid, const QString &deviceId,
                             const QString &timestamp, const QString &nonce,
                             const QString &bodyHash);
    // Lower-case hex HMAC-SHA256 with the UTF-8 of the secret as the key.
    static QByteArray sign(const QString &canonicalText, const QString &secret);
};
