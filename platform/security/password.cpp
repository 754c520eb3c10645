/*
 * Keeps passwords as PBKDF2-SHA256 over the upper-case hexadecimal MD5 of the password. A new
 * password (hashPassword) and an old bare MD5 digest (wrapLegacyMd5) therefore end in the same
 * stored form. verifyPassword takes the MD5 of the typed password. It then either compares that
 * with an old bare digest or derives it again with the salt and iteration count read back from the
 * stored form.
 */
#include "platform/security/password.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <string>
#include <vector>

namespace klv {

namespace {

// The count for new stored forms only; each stored form carries its own count, so changing this
// leaves existing ones verifiable.
constexpr int kIterations = 60000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
constexpr std::string_view kPrefix = "$pbkdf2-sha256$";

// 32 bytes of PBKDF2 with SHA-256, taking the characters of the hexadecimal digest as the
// password.
QByteArray derive(std::string_view md5, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                              QByteArray(md5.data(), static_cast<qsizetype>(md5.size())), salt,
                                              iterations, kDigestBytes);
}

std::string format(const QByteArray& salt, int iterations, const QByteArray& digest)
{
    return std::string(kPrefix) + std::to_string(iterations) + "$" + salt.toBase64().toStdString() + "$"
        + digest.toBase64().toStdString();
}

// Every byte is compared whatever the first difference, so the time taken depends only on the
// length; lengths that differ return at once.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Example: "$pbkdf2-sha256$60000$S$D" gives "", "pbkdf2-sha256", "60000", "S" and "D"; base64 text
// holds no '$'.
std::vector<std::string_view> splitDollar(std::string_view s)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t d = s.find('$', start);
        parts.push_back(s.substr(start, d == std::string_view::npos ? std::string_view::npos : d - start));
        if (d == std::string_view::npos)
            break;
        start = d + 1;
    }
    return parts;
}

}  // namespace

std::string md5Hex(std::string_view text)
{
    const QByteArray d =
        QCryptographicHash::hash(QByteArray(text.data(), static_cast<qsizetype>(text.size())), QCryptographicHash::Md5);
    return d.toHex().toUpper().toStdString();
}

std::string wrapLegacyMd5(std::string_view md5)
{
    QByteArray salt(kSaltBytes, '\0');
    // Four 32-bit words from the system's random source fill the 16 salt bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    // Upper-cased so that a lower-case digest from an old table derives the same key as md5Hex
    // gives at verification.
    const std::string upper = QByteArray(md5.data(), static_cast<qsizetype>(md5.size())).toUpper().toStdString();
    return format(salt, kIterations, derive(upper, salt, kIterations));
}

std::string hashPassword(std::string_view password) { return wrapLegacyMd5(md5Hex(password)); }

bool isSaltedPassword(std::string_view stored) { return stored.substr(0, kPrefix.size()) == kPrefix; }

bool verifyPassword(std::string_view password, std::string_view stored)
{
    const std::string md5 = md5Hex(password);
    if (!isSaltedPassword(stored)) {
        // An old bare digest (before the table's conversion ran).
        const QByteArray a = QByteArray::fromStdString(md5);
        const QByteArray b = QByteArray(stored.data(), static_cast<qsizetype>(stored.size())).trimmed().toUpper();
        // An old digest is compared as its trimmed, upper-case text; a stored value shorter than
        // 32 characters matches nothing.
        return stored.size() >= 32 && constantTimeEqual(a, b);
    }
    // "", "pbkdf2-sha256", iterations, salt, digest
    const auto parts = splitDollar(stored);
    // A salted form must split into exactly the empty lead, the scheme name, the count, the salt
    // and the digest.
    if (parts.size() != 5)
        return false;
    int iterations = 0;
    try {
        iterations = std::stoi(std::string(parts[2]));
    } catch (const std::exception&) {
        return false;  // a damaged stored form matches no password
    }
    // Bounds the work a stored form can ask for; a zero or negative count matches nothing.
    if (iterations <= 0 || iterations > 10'000'000)
        return false;
    const QByteArray salt =
        QByteArray::fromBase64(QByteArray(parts[3].data(), static_cast<qsizetype>(parts[3].size())));
    const QByteArray digest =
        QByteArray::fromBase64(QByteArray(parts[4].data(), static_cast<qsizetype>(parts[4].size())));
    // A salt that decodes to nothing, or a digest of any length other than what derive gives,
    // matches no password.
    if (salt.isEmpty() || digest.size() != kDigestBytes)
        return false;
    return constantTimeEqual(derive(md5, salt, iterations), digest);
}

}  // namespace klv
