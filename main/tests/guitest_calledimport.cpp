// The customer-number file offered for import at each activation of the main window.
#include "shelltesting.h"

#include "platform/fs/filecontent.h"

namespace {

using shelltest::ShellTest;

class CalledImport : public ShellTest {
protected:
    CalledImport()
    {
        startAtFirstSite();
        notifier.clear();
    }
};

TEST_F(CalledImport, OfferedWhileTheFileExists)
{
    klv::TMainForm& main = *mainForm;
    main.settings().UgyfImpFile = tmp.path() + "telefonszamok.csv";
    main.FormActivate();
    EXPECT_TRUE(notifier.messages().empty()) << "no file, no question";

    ASSERT_TRUE(klv::writeFileAtomic(main.settings().UgyfImpFile, "3611111;Partners-A\r\n4422222;-\r\n").ok());
    notifier.queueButton(klv::MsgButton::No);
    main.FormActivate();
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].text, "Szeretné most importálni az ügyfélszámokat?");
    EXPECT_EQ(notifier.messages()[0].caption, "Auto Import");
    EXPECT_TRUE(klv::paths::fileExists(main.settings().UgyfImpFile));

    notifier.queueButton(klv::MsgButton::Yes);
    main.FormActivate();
    ASSERT_EQ(notifier.messages().size(), 3u);
    EXPECT_EQ(notifier.messages()[2].text, "2 új szám importálva.");
    EXPECT_EQ(one(main.settings().SiteDataPath,
                  R"(SELECT group_concat("telszam", ',') FROM (SELECT "telszam" FROM "ugyfel.dbf" ORDER BY 1))"),
              "004422222,0611111");
    EXPECT_FALSE(klv::paths::fileExists(main.settings().UgyfImpFile));
    main.FormActivate();
    EXPECT_EQ(notifier.messages().size(), 3u) << "imported once";
}

}  // namespace

SHELLTEST_MAIN()
