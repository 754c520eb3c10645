#include "platform/security/password.h"

#include <gtest/gtest.h>

TEST(Password, SaltedDigestsVerify)
{
    const std::string a = klv::hashPassword("titok");
    const std::string b = klv::hashPassword("titok");
    EXPECT_NE(a, b);  // salted: the same password never gives the same text
    EXPECT_TRUE(klv::isSaltedPassword(a));
    EXPECT_LE(a.size(), static_cast<size_t>(klv::kPasswordColumnWidth));
    EXPECT_EQ(a.find("titok"), std::string::npos);
    EXPECT_TRUE(klv::verifyPassword("titok", a));
    EXPECT_FALSE(klv::verifyPassword("Titok", a));
    EXPECT_FALSE(klv::verifyPassword("", a));
    EXPECT_TRUE(klv::verifyPassword("", klv::hashPassword("")));
}

TEST(Password, OldMd5DigestsAreWrappedWithoutThePassword)
{
    // MD5("secret") as the old tables kept it.
    const std::string md5 = "5EBE2294ECD0E0F08EAB7690D2A6EE69";
    EXPECT_EQ(klv::md5Hex("secret"), md5);
    EXPECT_TRUE(klv::verifyPassword("secret", md5));  // not yet converted
    EXPECT_FALSE(klv::isSaltedPassword(md5));
    const std::string wrapped = klv::wrapLegacyMd5(md5);
    EXPECT_TRUE(klv::verifyPassword("secret", wrapped));
    EXPECT_FALSE(klv::verifyPassword("secreT", wrapped));
    EXPECT_TRUE(klv::verifyPassword("secret", klv::wrapLegacyMd5("5ebe2294ecd0e0f08eab7690d2a6ee69")));
}

TEST(Password, DamagedStoredFormsMatchNothing)
{
    for (const char* bad : {"", "x", "$pbkdf2-sha256$", "$pbkdf2-sha256$abc$AAAA$BBBB", "$pbkdf2-sha256$0$AAAA$BBBB",
                            "$pbkdf2-sha256$1000$$", "$pbkdf2-sha256$99999999999999$AAAA$BBBB"})
        EXPECT_FALSE(klv::verifyPassword("", bad)) << bad;
}
