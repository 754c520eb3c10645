/*
 * Wraps an OpenSSL EVP digest context set up for SHA-256. add feeds bytes, hexDigest finishes the
 * context, and hexDigestSoFar finishes a copy so that the original can take more. Every OpenSSL
 * failure becomes a runtime_error.
 */
#include "platform/security/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace klv {

namespace {
// The EVP calls return 1 on success; any other value throws with the step named.
void require(int ok, const char* what)
{
    if (ok != 1)
        throw std::runtime_error(std::string("SHA-256: ") + what);
}
}  // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new())
{
    if (!ctx_)
        throw std::runtime_error("SHA-256: out of memory");
    if (EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
        // A constructor that throws runs no destructor, so the context is freed here.
        EVP_MD_CTX_free(ctx_);
        throw std::runtime_error("SHA-256: cannot start a digest");
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::add(std::string_view bytes)
{
    require(EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()), "cannot add bytes");
}

std::string Sha256::hexDigestSoFar() const
{
    // A fresh context is started, overwritten by the copy and finished in place of this one, which
    // stays open.
    Sha256 copy;
    require(EVP_MD_CTX_copy_ex(copy.ctx_, ctx_), "cannot copy the digest");
    return copy.hexDigest();
}

std::string Sha256::hexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    require(EVP_DigestFinal_ex(ctx_, digest, &size), "cannot finish the digest");
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    // Each byte becomes two lower-case hexadecimal digits, high half first.
    for (unsigned int i = 0; i < size; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string sha256Hex(std::string_view bytes)
{
    Sha256 digest;
    digest.add(bytes);
    return digest.hexDigest();
}

}  // namespace klv
