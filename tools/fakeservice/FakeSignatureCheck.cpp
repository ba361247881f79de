/*
 * Judges the signature headers of one recorded request against the sessions the state holds. The
 * inspect method takes the claimed values from the headers, rebuilds the text that should have
 * been signed, and looks for an issued secret that reproduces the signature. It fills in the
 * separate findings first and then reduces them to one verdict, so a test can still read the
 * findings behind a failure. Nothing is stored here: the seen nonces and the current time come
 * from the caller.
 */
#include "FakeSignatureCheck.h"

#include "fakeservice/FakeRequest.h"
#include "fakeservice/FakeState.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QMessageAuthenticationCode>

namespace {

const QByteArray signatureHeaders[] = {"X-Guid", "X-Device-Id", "X-Timestamp",
                                       "X-Nonce", "X-Body-SHA256", "X-Signature"};

// The body's guid has to be a JSON number. A missing guid or the string "10001" fails, even where
// the digits agree.
bool bodyGuidIs(const FakeRequest &request, qint64 guid)
{
    const QJsonValue value = request.json().value(QStringLiteral("guid"));
    return value.isDouble() && value.toDouble() == double(guid);
}

} // namespace

QString FakeSignatureCheck::verdictText() const
{
    switch (verdict) {
    case Verdict::Unsigned: return QStringLiteral("unsigned");
    case Verdict::Valid: return QStringLiteral("valid");
    case Verdict::MissingHeader: return QStringLiteral("missing signature header");
    case Verdict::BodyHashMismatch: return QStringLiteral("body hash mismatch");
    case Verdict::UnknownSecret: return QStringLiteral("signature matches no issued secret");
    case Verdict::GuidMismatch: return QStringLiteral("guid mismatch");
    case Verdict::DeviceMismatch: return QStringLiteral("device id mismatch");
    case Verdict::StaleTimestamp: return QStringLiteral("stale timestamp");
    case Verdict::NonceReused: return QStringLiteral("nonce reused");
    }
    // The switch has no default, so a compiler can warn when a new verdict lacks a text; only a
    // value outside the enum gets here.
    return {};
}

QString FakeSignatureCheck::canonical(const QString &path, const QString &guid,
                                      const QString &deviceId, const QString &timestamp,
                                      const QString &nonce, const QString &bodyHash)
{
    // One arg call with all six values substitutes them in a single pass, so a "%2" inside a path
    // or nonce stays literal. Chained calls would expand it and change the signed text.
    return QStringLiteral("POST\n%1\nguid=%2\ndevice_id=%3\nts=%4\nnonce=%5\nbody_sha256=%6")
        .arg(path, guid, deviceId, timestamp, nonce, bodyHash);
}

QByteArray FakeSignatureCheck::sign(const QString &canonicalText, const QString &secret)
{
    return QMessageAuthenticationCode::hash(canonicalText.toUtf8(), secret.toUtf8(),
                                            QCryptographicHash::Sha256)
        .toHex();
}

FakeSignatureCheck FakeSignatureCheck::inspect(const FakeRequest &request, const FakeState &state,
                                               const QSet<QString> &seenNonces, qint64 nowSeconds,
                                               int timestampToleranceSeconds)
{
    FakeSignatureCheck check;
    // Without X-Signature the defaults stand: verdict Unsigned and every finding false, even if
    // other signature headers were sent.
    if (!request.hasHeader("X-Signature"))
        return check;

    check.headersPresent = true;
    for (const QByteArray &name : signatureHeaders)
        check.headersPresent = check.headersPresent && request.hasHeader(name);

    const QString guidText = QString::fromUtf8(request.header("X-Guid"));
    const QString deviceId = QString::fromUtf8(request.header("X-Device-Id"));
    const QString timestamp = QString::fromUtf8(request.header("X-Timestamp"));
    const QString nonce = QString::fromUtf8(request.header("X-Nonce"));
    const QByteArray bodyHash = request.header("X-Body-SHA256");
    const QByteArray signature = request.header("X-Signature");

    // toHex gives lower-case digits and the comparison is bytewise, so an upper-case hash in the
    // header counts as a mismatch.
    check.bodyHashMatches =
        bodyHash == QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex();
    // Built from the hash the header claims, not the computed one, so a body changed after signing
    // shows up as a hash mismatch while signatureMatches can still be true.
    check.canonicalText = canonical(request.path, guidText, deviceId, timestamp, nonce,
                                    QString::fromLatin1(bodyHash));

    const FakeSession *signer = nullptr;
    // The signer is identified by the secret alone, whatever X-Guid says; that lets a wrong guid
    // be reported as GuidMismatch rather than UnknownSecret. With equal secrets the earliest
    // session wins.
    for (const FakeSession &session : state.sessions) {
        if (sign(check.canonicalText, session.deviceSecret) == signature) {
            signer = &session;
            break;
        }
    }
    check.signatureMatches = signer != nullptr;
    if (signer) {
        check.ownerUserId = signer->userId;
        check.signerToken = signer->token;
        bool guidIsNumber = false;
        const qint64 guid = guidText.toLongLong(&guidIsNumber);
        check.guidMatches = guidIsNumber && guid == signer->userId && bodyGuidIs(request, guid);
        // A sign-in made without a device id binds none.
        check.deviceMatches = signer->deviceId.isEmpty() || signer->deviceId == deviceId;
    }

    bool timestampIsNumber = false;
    const qint64 sentAt = timestamp.toLongLong(&timestampIsNumber);
    // The tolerance applies both ways and includes its limit: with 300 s and now at 1000, 700 and
    // 1300 pass, 699 and 1301 do not.
    check.timestampFresh = timestampIsNumber && qAbs(nowSeconds - sentAt) <= timestampToleranceSeconds;
    check.nonceFresh = !nonce.isEmpty() && !seenNonces.contains(nonce);

    // The order decides which fault is reported when several apply. The guid and device findings
    // stay false without a signer, so the signature has to be tested before them.
    if (!check.headersPresent)
        check.verdict = Verdict::MissingHeader;
    else if (!check.bodyHashMatches)
        check.verdict = Verdict::BodyHashMismatch;
    else if (!check.signatureMatches)
        check.verdict = Verdict::UnknownSecret;
    else if (!check.guidMatches)
        check.verdict = Verdict::GuidMismatch;
    else if (!check.deviceMatches)
        check.verdict = Verdict::DeviceMismatch;
    else if (!check.timestampFresh)
        check.verdict = Verdict::StaleTimestamp;
    else if (!check.nonceFresh)
        check.verdict = Verdict::NonceReused;
    else
        check.verdict = Verdict::Valid;
    return check;
}
