#pragma once
// SHA-256 digests through the system's crypto library, which uses the processor's hash
// instructions where it has them: the import hashes every raw call file it reads.

#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace klv {

// A digest of bytes given in pieces.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::string_view bytes);
    // The digest of everything added, in lower-case hexadecimal; ends the digest.
    std::string hexDigest();
    // The digest of what was added so far; more may be added after it.
    std::string hexDigestSoFar() const;

private:
    evp_md_ctx_st* ctx_;
};

std::string sha256Hex(std::string_view bytes);

}  // namespace klv
