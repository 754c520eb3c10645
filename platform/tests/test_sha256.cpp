// File digests: the published SHA-256 test vectors, whole and in pieces.

#include "platform/security/sha256.h"

#include <gtest/gtest.h>

#include <string>

// Each vector is hashed twice, whole in one call and in pieces, and both digests must match.
TEST(Sha256, PublishedVectorsWholeAndInPieces)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [bytes, digest] : cases) {
        EXPECT_EQ(klv::sha256Hex(bytes), digest);
        klv::Sha256 pieces;
        // Pieces are 65537 bytes (65537 mod 64 = 1), so they end mid-block. The million bytes go
        // in as 15 full pieces plus 16945, and the empty input adds nothing.
        for (size_t at = 0; at < bytes.size(); at += 65537)
            pieces.add(std::string_view(bytes).substr(at, 65537));
        EXPECT_EQ(pieces.hexDigest(), digest);
    }
}
