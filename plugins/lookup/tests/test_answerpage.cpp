// What the look-up sends and reads: numbers split and encoded into the request, names cut out of
// answer pages, frame pages followed only on the directory's own host, and WEB.INI.
#include "plugins/lookup/core/answerpage.h"
#include "plugins/lookup/core/lookuprequest.h"
#include "plugins/lookup/core/websettings.h"

#include "platform/fs/filecontent.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace klv::lookup;

// Exactly "06" gives an empty area and subscriber. A long number after "061" is cut to 16
// characters.
TEST(LookupRequest, NumbersSplitIntoAreaAndSubscriber)
{
    struct Case {
        const char* number;
        const char* area;
        const char* subscriber;
    };
    const Case cases[] = {
        {"0611234567", "1", "1234567"},  // Budapest, whatever the own area is
        {"0696123456", "96", "123456"},  // two area digits
        {"123456", "22", "123456"},      // no "06": the caller's area
        {"06", "", ""},
        {"0612345678901234567890", "1", "2345678901234567"},  // at most 16 characters
    };
    for (const Case& c : cases) {
        const SplitNumber s = splitNumber(c.number, "22");
        EXPECT_EQ(s.area, c.area) << c.number;
        EXPECT_EQ(s.subscriber, c.subscriber) << c.number;
    }
}

// The subscriber "12&szam=9 #" becomes "12%26szam%3D9%20%23", so it cannot add a parameter or a
// fragment, while the parameter names and the rest go in raw.
TEST(LookupRequest, TheNumberIsEncodedAndTheSettingsGoInAsWritten)
{
    WebSettings s;
    s.url = "http://dir.test/q?";
    s.areaParam = "korz=";
    s.numberParam = "&szam=";
    s.rest = "&x=1";
    const LookupRequest get = makeRequest(s, {"1", "12&szam=9 #"});
    EXPECT_FALSE(get.post);
    EXPECT_EQ(get.url, "http://dir.test/q?korz=1&szam=12%26szam%3D9%20%23&x=1");
    // With POST the URL stays as configured and the whole query becomes the body.
    s.method = "POST";
    const LookupRequest post = makeRequest(s, {"96", "123456"});
    EXPECT_TRUE(post.post);
    EXPECT_EQ(post.url, "http://dir.test/q?");
    EXPECT_EQ(post.body, "korz=96&szam=123456&x=1");
}

// Default settings, so the markers are "Összesen", "<B>" and "</B>".
TEST(AnswerPage, NamesBetweenTheMarkers)
{
    const WebSettings s;
    struct Case {
        const char* page;
        const char* name;
    };
    // These cases expect entities decoded, runs of whitespace collapsed to one space, tags
    // stripped, and an empty name when the end marker is missing.
    const Case cases[] = {
        {"Összesen: <td><B>Kov&aacute;cs  J&aacute;nos</B>", "Kovács János"},
        {"<B>x</B>Összesen<B>(Szabó Ödön)</B>", "Szabó Ödön)"},  // only the leading "(" goes
        {"Összesen<B>a > <i>b</i>\t c</B>", "a > b c"},          // a lone ">" stays, the tag goes
        {"Összesen <B>&Otilde;r&utilde;s &Eacute;va", ""},       // no end marker
        {"Összesen without name marker</B>", "without name marker"},
        {"no start marker <B>Név</B>", " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractName(c.page, s), c.name) << c.page;
    // The named accented entities are decoded, while "&amp;" is expected to stay as written.
    EXPECT_EQ(decodeEntities("&Otilde;r&utilde;s &Eacute;va &amp;"), "Őrűs Éva &amp;");
    EXPECT_EQ(stripTags("  ( <b>Név</b>  Kft.  "), "Név Kft.");
    // A "<" with no closing ">" is kept as text.
    EXPECT_EQ(stripTags("<a"), "<a");
}

// The expected results: nullopt when the page is the answer itself, an empty string when a frame
// marker has no address, and an address cut to 255 characters.
TEST(AnswerPage, FramePagesAndTheirHost)
{
    EXPECT_EQ(framePageAddress("<frame name=\"mainFrame\" src=\"http://dir.test/f?a=1\"> x"), "http://dir.test/f?a=1");
    EXPECT_EQ(framePageAddress("VS_MainFrame <a href=\"http://dir.test/g\">"), "http://dir.test/g");
    EXPECT_EQ(framePageAddress("VS_MainFrame <span class=\"telszam\">1</span>"), std::nullopt)
        << "the page with the number is the answer itself";
    EXPECT_EQ(framePageAddress("mainFrame without address"), "");
    EXPECT_EQ(framePageAddress("Összesen <B>Név</B>"), std::nullopt);
    EXPECT_EQ(framePageAddress("mainFrame http://" + std::string(300, 'a'))->size(), 255u);

    // Hosts are expected to compare without case, with port 80 equal to an http address without a
    // port. Another port, or a longer host that merely begins with the same name, differs.
    EXPECT_TRUE(sameHost("http://dir.test/f", "http://DIR.test/q?"));
    EXPECT_TRUE(sameHost("http://dir.test:80/f", "http://dir.test/q"));
    EXPECT_FALSE(sameHost("http://other.test/f", "http://dir.test/q"));
    EXPECT_FALSE(sameHost("http://dir.test:8080/f", "http://dir.test/q"));
    EXPECT_FALSE(sameHost("http://dir.test.evil.test/f", "http://dir.test/q"));
}

TEST(WebIni, DefaultsSocksKeysAndPrivatePasswords)
{
    klv::testing::TempFolder tmp;
    // While no file exists, settingsPath gives the lowercase expected path; after "Web.Ini" is
    // written, it finds that name.
    EXPECT_EQ(settingsPath(tmp.path()), tmp.path() + "web.ini");
    const std::string path = tmp.path() + "Web.Ini";
    ASSERT_TRUE(klv::writeFileAtomic(path,
                                     "[Global]\nProxy=proxy.test\nProxyPassword=titok\nSocksServer=s.test\n"
                                     "[Matav]\nMethod=post\nKerNagy=Tal\xE1lat\n"));
    // The file starts at 0644, so keepPasswordsPrivate has group and other bits to remove and
    // should leave 0600.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    EXPECT_EQ(settingsPath(tmp.path()), path) << "the name in any case";
    const WebSettings s = readWebSettings(path);
    EXPECT_EQ(s.proxy, "proxy.test");
    EXPECT_EQ(s.proxyPort, 80);
    EXPECT_EQ(s.socksServer, "") << "SOCKS keys count only with SocksAuth on";
    EXPECT_TRUE(s.post());
    // The raw non-UTF-8 byte in KerNagy is expected to be read as Windows-1250.
    EXPECT_EQ(s.startMarker, "Találat") << "a Windows-1250 file";
    EXPECT_EQ(s.nameMarker, "<B>");
    EXPECT_EQ(s.endMarker, "</B>");

    EXPECT_TRUE(keepPasswordsPrivate(path, s));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));
}

}  // namespace
