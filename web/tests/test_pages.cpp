// The pages by route: without a session, with one, after its time-out, and by the user's rights.

#include "common/clock.h"
#include "testsupport/fixedclock.h"
#include "testsupport/processmemory.h"
#include "web/core/htmltext.h"
#include "web/core/passwordchecks.h"
#include "web/core/processorturns.h"
#include "web/core/rights.h"
#include "web/core/sessions.h"
#include "web/tests/webfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include <iostream>
#include <time.h>

using namespace klv;
using namespace klv::web;
using namespace klv::web::testing;

namespace {

constexpr int kAll = kRightDetails | kRightOutgoing | kRightIncoming | kRightExtensions;

class Pages : public ::testing::Test {
protected:
    void TearDown() override { Clock::setNow(std::nullopt); }
    WebFixture f;
};

TEST_F(Pages, WithoutSessionPagesRedirectAndFilesAreServed)
{
    struct Case {
        const char* path;
        int status;
        const char* location;  // for redirects
        const char* file;      // the file served, by its name
    };
    const Case cases[] = {
        {"/index.html", 302, "/", nullptr},
        {"/home.html", 302, "/", nullptr},
        {"/login.html", 302, "/", nullptr},
        {"/hlp/index.html", 200, nullptr, "index.html"},
        {"/images/arrowleft.png", 200, nullptr, "arrowleft.png"},
        {"/", 200, nullptr, "login.html"},
        {"/favicon.ico", 200, nullptr, "favicon.ico"},
        {"/nosuch.png", 404, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const WebResponse r = f.get(c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        if (c.location) {
            EXPECT_EQ(r.header("Location"), c.location) << c.path;
        }
        if (c.file) {
            EXPECT_TRUE(r.file.ends_with(c.file)) << c.path << " gave " << r.file;
        }
    }
    EXPECT_EQ(f.get("/favicon.ico").contentType, "image/x-icon");
}

TEST_F(Pages, LoginOpensIndependentSessionsAndRefusesWrongPasswords)
{
    f.addUser("Kiss Anna", "anna", "titok", kAll);
    EXPECT_EQ(f.login("anna", "rossz"), "");
    EXPECT_EQ(f.login("senki", "titok"), "");
    const WebResponse refused = f.post("/login.html", "", urlForm({{"LoginName", "anna"}, {"LoginPass", "x"}}));
    EXPECT_NE(refused.body.find("id=\"errorbox\""), std::string::npos);
    EXPECT_EQ(refused.header("Pragma"), "no-cache");

    const std::string a = f.login("anna", "titok");
    const std::string b = f.login("anna", "titok");
    ASSERT_EQ(a.size(), 32u);
    ASSERT_EQ(b.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_EQ(f.core->sessions().size(), 2u);
    EXPECT_EQ(f.get("/HOME.HTML", "sessid=" + a).status, 200);
    EXPECT_NE(f.get("/home.html", "sessid=" + b).body.find("Kiss Anna"), std::string::npos);
}

// A user's sessions are bounded: a further login ends the one used longest ago for which no
// query runs (the people who share a login take turns), and is refused while a query runs in
// every one of them.
TEST_F(Pages, AUsersSessionsAreBounded)
{
    f.core.reset();
    f.config.sessionsPerUser = 2;
    f.core = std::make_unique<WebCore>(f.config, f.log);
    f.addUser("Kiss Anna", "anna", "titok", kAll);
    f.addUser("Nagy Béla", "bela", "titok", kAll);
    const std::string first = f.login("anna", "titok");
    const std::string second = f.login("anna", "titok");
    const std::string other = f.login("bela", "titok");
    EXPECT_EQ(f.get("/home.html", "sessid=" + first).status, 200) << "the first is used last";
    f.log.takeLines();
    const std::string third = f.login("anna", "titok");
    ASSERT_EQ(third.size(), 32u);
    EXPECT_EQ(f.core->sessions().countOf(f.core->sessions().find(third)->userId), 2u);
    EXPECT_FALSE(f.core->sessions().find(second)) << "the one used longest ago ends";
    EXPECT_TRUE(f.core->sessions().find(first));
    EXPECT_TRUE(f.core->sessions().find(other)) << "another user's session stays";
    const auto lines = f.log.takeLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("legrégebben használt") != std::string::npos; }));

    f.core->sessions().find(first)->busy = true;
    f.core->sessions().find(third)->busy = true;
    const WebResponse refused = f.post("/login.html", "", urlForm({{"LoginName", "anna"}, {"LoginPass", "titok"}}));
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.find("id=\"errorbox\""), std::string::npos);
    EXPECT_EQ(f.core->sessions().size(), 3u) << "no query of hers is thrown away";
    f.core->sessions().find(first)->busy = false;
    f.core->sessions().find(third)->busy = false;
}

// Spends this much of the processor on the calling thread.
void burn(double seconds)
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    const double until = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9 + seconds;
    volatile uint64_t x = 0;
    while (static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9 < until) {
        for (int i = 0; i < 10000; ++i)
            x = x + static_cast<uint64_t>(i);
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    }
}

// Password checks of strangers spend at most their share of the processor: once their credit is
// spent, the next waits until it has grown back. Trusted tries (a name that logged in there lately,
// or a colleague of its address) go first, pay nothing and are never turned back for a full line.
// Among strangers the next check is the one with the fewest failures, whoever came first, and a
// try without failures may overdraw the credit a little (it does not wait for it behind
// guessers); a full line turns back the try with the most failures, and a try that waited too
// long is turned back unchecked. A client that leaves stops its wait.
TEST(PasswordChecks, TheyTakeTheirShareAndTheFewestFailuresGoFirst)
{
    const auto failing = [](int n) { return TryStanding{TryStanding::Kind::Failing, n}; };
    const TryStanding fresh{TryStanding::Kind::Fresh, 0};
    const TryStanding known{TryStanding::Kind::Known, 0};
    const TryStanding colleague{TryStanding::Kind::Colleague, 2};
    PasswordCheckPolicy policy;
    policy.share = 0.05;
    policy.burstSec = 0;
    policy.mostWaiting = 2;
    PasswordChecks checks(policy, 1);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(checks.run(fresh, [] { burn(0.02); }), PasswordChecks::Outcome::Checked);
    EXPECT_LT(checks.credit(), 0) << "the check's processor time is paid";

    std::mutex m;
    std::vector<std::string> order;
    std::vector<std::thread> tries;
    std::atomic<int> turnedBack{0};
    const auto tryWith = [&](const char* who, TryStanding standing, int waiting) {
        tries.emplace_back([&, who, standing] {
            if (checks.run(standing,
                           [&] {
                               std::lock_guard lock(m);
                               order.push_back(who);
                           })
                == PasswordChecks::Outcome::TurnedBack)
                ++turnedBack;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (checks.waiting() < waiting && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    tryWith("guesser", failing(3), 1);
    tryWith("guesser", failing(3), 2);
    tryWith("another guesser", failing(5), 2);  // turned back at once: the line is full of fewer failures
    for (int i = 0; i < 1000 && turnedBack == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(turnedBack, 1);
    tryWith("colleague", colleague, 0);  // checked at once, beside the full line and the spent credit
    for (int i = 0; i < 1000 && order.empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    tryWith("user", fresh, 2);  // takes the place of a guesser
    for (std::thread& t : tries)
        t.join();
    EXPECT_EQ(turnedBack, 2);
    EXPECT_EQ(order, (std::vector<std::string>{"colleague", "user", "guesser"}));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(390))
        << "20 ms of the processor at a share of 5 %";

    policy.longestWait = std::chrono::milliseconds(1);
    PasswordChecks overdrawn(policy, 1);
    ASSERT_EQ(overdrawn.run(fresh, [] { burn(0.2); }), PasswordChecks::Outcome::Checked);
    EXPECT_EQ(overdrawn.run(failing(1), [] {}), PasswordChecks::Outcome::TurnedBack)
        << "four seconds' wait is too long";
    EXPECT_EQ(overdrawn.run(fresh, [] {}), PasswordChecks::Outcome::Checked) << "a try without failures overdraws";
    const double credit = overdrawn.credit();
    EXPECT_EQ(overdrawn.run(known, [] { burn(0.05); }), PasswordChecks::Outcome::Checked)
        << "a known login does not wait for the credit";
    EXPECT_GE(overdrawn.credit(), credit) << "nor pays from it";
    std::atomic<bool> checking{false};
    std::thread busy([&] {
        overdrawn.run(known, [&] {
            checking = true;
            burn(0.1);
        });
    });
    while (!checking)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(overdrawn.run(colleague, [] {}), PasswordChecks::Outcome::Checked)
        << "a trusted try waits for the check before it longer than a stranger would";
    busy.join();

    // A stranger whose address a colleague logs in from while it waits is trusted from then on.
    policy.longestWait = std::chrono::milliseconds(20);
    PasswordChecks morning(policy, 1);
    ASSERT_EQ(morning.run(fresh, [] { burn(0.2); }), PasswordChecks::Outcome::Checked);
    int asked = 0;
    EXPECT_EQ(morning.run([&] { return ++asked == 1 ? failing(1) : colleague; }, [] {}),
              PasswordChecks::Outcome::Checked);
    EXPECT_GT(asked, 1);

    policy.longestWait = std::chrono::seconds(10);
    PasswordChecks leaving(policy, 1);
    ASSERT_EQ(leaving.run(fresh, [] { burn(0.2); }), PasswordChecks::Outcome::Checked);
    EXPECT_THROW(leaving.run(
                     failing(1), [] {}, [] { throw std::runtime_error("gone"); }),
                 std::runtime_error);
    EXPECT_EQ(leaving.waiting(), 0);
}

TEST_F(Pages, HomeLinksFollowTheRightBits)
{
    struct Case {
        int rights;
        bool out, in, admin;
    };
    const Case cases[] = {
        {kRightAdmin, false, false, true},
        {kRightOutgoing, false, false, false},
        {kRightDetails | kRightOutgoing, true, false, false},
        {kRightDetails | kRightIncoming, false, true, false},
        {kRightDetails | kRightOutgoing | kRightIncoming | kRightAdmin, true, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string login = "u" + std::to_string(++n);
        f.addUser("U", login, "pw", c.rights);
        const std::string id = f.login(login, "pw");
        const std::string page = f.get("/home.html", "sessid=" + id).body;
        EXPECT_EQ(page.find("rt=0") != std::string::npos, c.out) << c.rights;
        EXPECT_EQ(page.find("rt=1") != std::string::npos, c.in) << c.rights;
        EXPECT_EQ(page.find("admin.html") != std::string::npos, c.admin) << c.rights;
    }
}

TEST_F(Pages, IdleSessionsTimeOutUnlessBusy)
{
    f.addUser("A", "a", "pw", kAll);
    Clock::setNow(DateTime{{2024, 3, 1}, Time::fromHms(10, 0, 0)});
    const std::string id = f.login("a", "pw");
    Clock::advanceSeconds(4 * 60 + 59);
    EXPECT_EQ(f.get("/home.html", "sessid=" + id).status, 200);
    Clock::advanceSeconds(5 * 60 + 1);
    const WebResponse late = f.get("/home.html", "sessid=" + id);
    EXPECT_NE(late.body.find("id=\"timeout\""), std::string::npos);
    EXPECT_EQ(f.core->sessions().find(id), nullptr);

    const std::string busy = f.login("a", "pw");
    f.core->sessions().find(busy)->busy = true;
    Clock::advanceSeconds(10 * 60);
    f.core->sweep();
    ASSERT_NE(f.core->sessions().find(busy), nullptr) << "a session with a running query outlives its time-out";
    f.core->sessions().find(busy)->busy = false;
    f.core->sweep();
    EXPECT_EQ(f.core->sessions().find(busy), nullptr);
}

TEST_F(Pages, LogoutEndsTheSessionOnlyWithItsToken)
{
    f.addUser("A", "a", "pw", kAll);
    const std::string id = f.login("a", "pw");
    const WebResponse forged = f.post("/login.html", "sessid=" + id, "LogOut=1");
    EXPECT_EQ(forged.status, 403);
    ASSERT_NE(f.core->sessions().find(id), nullptr);
    const WebResponse out = f.post("/login.html", "sessid=" + id, f.form(id, {{"LogOut", "1"}}));
    EXPECT_EQ(out.status, 302);
    EXPECT_EQ(out.header("Location"), "../login.html");
    EXPECT_EQ(f.core->sessions().find(id), nullptr);
    EXPECT_EQ(f.post("/login.html", "sessid=" + id, "LogOut=1").status, 302)
        << "an unknown session still goes to login";
}

TEST_F(Pages, GettingTheLoginPageEndsTheSession)
{
    f.addUser("A", "a", "pw", kAll);
    const std::string id = f.login("a", "pw");
    const WebResponse r = f.get("/login.html", "sessid=" + id);
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(r.header("Location"), "../");
    EXPECT_EQ(f.core->sessions().find(id), nullptr);
    EXPECT_EQ(f.get("/home.html", "sessid=" + id).header("Location"), "/") << "the session is gone";
}

// Guessing passwords: after a few free failures a name is shut out for the address that guessed
// it, and an address that tries many names is shut out, for a growing while, and then even the
// right password is refused there; the name's owner coming from elsewhere is never held for
// long. The answer never tells which of name or password was wrong, and every failure is logged.
class LoginBrakes : public Pages {
protected:
    LoginBrakes() : clock_(DateTime{{2024, 3, 1}, Time::fromHms(10, 0, 0)})
    {
        f.addUser("Kiss Anna", "anna", "titok", kAll);
    }

    WebResponse tryLogin(const std::string& name, const std::string& password, const std::string& peer = "127.0.0.1")
    {
        WebRequest r;
        r.method = "POST";
        r.path = "/login.html";
        r.body = urlForm({{"LoginName", name}, {"LoginPass", password}});
        r.peer = peer;
        return f.core->handle(r);
    }
    static bool accepted(const WebResponse& r) { return r.body.find("id=\"menu\"") != std::string::npos; }
    static bool shutOut(const WebResponse& r) { return r.body.find("Próbálja újra") != std::string::npos; }
    // The seconds a shut-out answer asks to wait.
    static int64_t waitOf(const WebResponse& r)
    {
        const size_t at = r.body.find("Próbálja újra ");
        return at == std::string::npos ? 0 : std::stoll(r.body.substr(at + std::string("Próbálja újra ").size()));
    }
    int64_t logged(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    klv::testing::FixedClock clock_;
};

TEST_F(LoginBrakes, FailuresFromOneAddressShutTheNameOutThereForAGrowingWhile)
{
    const std::string wrongPassword = tryLogin("anna", "x").body;
    EXPECT_EQ(wrongPassword, tryLogin("senki", "titok").body) << "an unknown name reads as a wrong password";
    EXPECT_NE(wrongPassword.find("Hibás felhasználónév vagy jelszó."), std::string::npos);

    // Three failures are free; each one after shuts the name out there for twice as long: 1, 2, 4 s.
    const std::string peer = "127.0.0.3";
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(shutOut(tryLogin("anna", "x", peer)));
    for (const int wait : {1, 2, 4}) {
        tryLogin("anna", "x", peer);
        EXPECT_EQ(waitOf(tryLogin("anna", "titok", peer)), wait);
        clock_.advanceSeconds(wait);
    }
    EXPECT_TRUE(accepted(tryLogin("anna", "titok", peer))) << "once the while is over";
    EXPECT_FALSE(shutOut(tryLogin("anna", "x", peer))) << "a success starts the name's count there again";

    for (int i = 0; i < 58; ++i)
        tryLogin("anna", "guess" + std::to_string(i));
    const WebResponse right = tryLogin("anna", "titok");
    EXPECT_FALSE(accepted(right)) << "the right password after 60 wrong ones";
    EXPECT_TRUE(shutOut(right));
    EXPECT_TRUE(accepted(tryLogin("anna", "titok", "127.0.0.9"))) << "from an address that has not failed, at once";

    const std::vector<std::string> lines = f.log.takeLines();
    EXPECT_GE(logged(lines, "Sikertelen belépés: anna (127.0.0.1)"), 2);
    EXPECT_GE(logged(lines, "Belépés elutasítva, túl sok sikertelen próbálkozás: anna"), 50);
    EXPECT_EQ(logged(lines, "titok"), 0) << "no password in the log";
}

// Wrong passwords for one name for 20 s, ten a second, each from another address than the last
// (ten addresses in turn): the owner, from an address of their own, logs in at once all the
// same, and within 5 s with a mistyped try of their own in between. The guessing meets the
// name's pace and is logged with the number of addresses.
TEST_F(LoginBrakes, GuessingANameFromChangingAddressesLeavesItsOwnerIn)
{
    int refused = 0;
    for (int second = 0; second < 20; ++second) {
        for (int i = 0; i < 10; ++i)
            refused += shutOut(tryLogin("anna", "guess", "127.0.0." + std::to_string(10 + i)));
        clock_.advanceSeconds(1);
    }
    EXPECT_GT(refused, 100) << "the guessing is slowed";
    const std::vector<std::string> lines = f.log.takeLines();
    EXPECT_GT(logged(lines, " sikertelen próba 10 címről"), 0) << "the name's guessing is logged with its addresses";

    EXPECT_TRUE(accepted(tryLogin("anna", "titok", "127.0.0.2"))) << "the owner logs in at once";
    // A mistyped password during the guessing holds the owner for the pace alone.
    tryLogin("anna", "elírt", "127.0.0.3");
    int64_t waited = 0;
    bool in = false;
    for (int step = 0; step < 50 && !in && waited <= 5; ++step) {
        tryLogin("anna", "guess", "127.0.0." + std::to_string(10 + step % 10));
        const WebResponse r = tryLogin("anna", "titok", "127.0.0.3");
        in = accepted(r);
        const int64_t wait = in ? 0 : std::max<int64_t>(1, waitOf(r));
        clock_.advanceSeconds(wait);
        waited += wait;
    }
    EXPECT_TRUE(in);
    EXPECT_LE(waited, 5) << "seconds the owner waited";
    // Where she has logged in, a mistyped password is her own: the guessing holds her there no more.
    tryLogin("anna", "elírt", "127.0.0.3");
    tryLogin("anna", "guess", "127.0.0.11");
    EXPECT_TRUE(accepted(tryLogin("anna", "titok", "127.0.0.3")));
}

// Twenty-four wrong passwords for one name sent at once, from an address nobody logged in from
// and from one where a colleague did (whose tries are trusted): the brake holds them as if they
// had come one after the other, but for the few being checked when the name's count shuts it out.
TEST_F(LoginBrakes, TriesSentAtOnceAreBrakedAsTriesInARow)
{
    f.addUser("Nagy Béla", "bela", "titok2", kAll);
    f.addUser("Kiss Cecília", "cili", "titok3", kAll);
    ASSERT_TRUE(accepted(tryLogin("bela", "titok2", "10.0.0.2")));
    // A name of its own at each address, so that the first one's failures do not brake the second.
    for (const auto& [peer, name] : {std::pair{"10.0.0.1", "anna"}, std::pair{"10.0.0.2", "cili"}}) {
        f.log.takeLines();
        std::atomic<int> ready{0};
        std::vector<std::thread> tries;
        for (int i = 0; i < 24; ++i)
            tries.emplace_back([&, i] {
                ++ready;
                while (ready < 24)
                    std::this_thread::yield();
                tryLogin(name, "guess" + std::to_string(i), peer);
            });
        for (std::thread& t : tries)
            t.join();
        const int64_t checked = logged(f.log.takeLines(), std::string("Sikertelen belépés: ") + name);
        EXPECT_LE(checked, 4 + processorsAvailable()) << peer << ": three free failures, the fourth shuts it out";
        EXPECT_GE(checked, 4) << peer;
    }
}

TEST_F(LoginBrakes, AnAddressTryingManyNamesIsShutOut)
{
    for (int i = 0; i <= 10; ++i)
        tryLogin("user" + std::to_string(i), "x", "127.0.0.7");
    EXPECT_TRUE(shutOut(tryLogin("anna", "titok", "127.0.0.7")));
    EXPECT_TRUE(accepted(tryLogin("anna", "titok", "127.0.0.8"))) << "another address";
    tryLogin("evil\r\n[10:00:00 x] forged", "x", "127.0.0.8");
    for (const std::string& line : f.log.takeLines())
        EXPECT_FALSE(line.starts_with("[10:00:00 x]")) << "a name cannot write lines of its own into the log";
}

// Nine wrong logins on other users' names and one's own login between, three times over: the own
// logins clear nothing of the other names' failures, so they are braked as if they came in a
// row. A success clears its own name's count for that address.
TEST_F(LoginBrakes, OwnLoginsBetweenFailuresDoNotReleaseTheAddress)
{
    for (int i = 0; i < 27; ++i)
        f.addUser("User " + std::to_string(i), "user" + std::to_string(i), "secret", kAll);
    const std::string peer = "127.0.0.5";
    int braked = 0;
    std::vector<bool> ownAccepted;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 9; ++i)
            braked += shutOut(tryLogin("user" + std::to_string(round * 9 + i), "x", peer));
        ownAccepted.push_back(accepted(tryLogin("anna", "titok", peer)));
    }
    EXPECT_EQ(ownAccepted, (std::vector<bool>{true, false, false}));
    EXPECT_GE(braked, 16) << "failures after the tenth of the address are refused";

    LoginBrake brake;
    for (int i = 0; i < 3; ++i)
        brake.failed("anna", "127.0.0.6");
    brake.succeeded("anna", "127.0.0.6");
    EXPECT_EQ(brake.failed("anna", "127.0.0.6").waitSec, 0) << "the name's count there starts again";
    // Her failures before her login no longer count for the address either.
    for (int i = 0; i < 8; ++i)
        brake.failed("bela" + std::to_string(i), "127.0.0.6");
    EXPECT_EQ(brake.failed("cecil", "127.0.0.6").waitSec, 0) << "the address's tenth failure";
    EXPECT_GT(brake.failed("dora", "127.0.0.6").waitSec, 0) << "the address's eleventh failure";
}

TEST_F(LoginBrakes, TheWhileHasACapOldFailuresAreForgottenAndTheCountsAreBounded)
{
    LoginBrakePolicy policy;
    policy.maxTracked = 3;
    policy.freeAddressFailures = 100;
    LoginBrake brake(policy);
    std::vector<int64_t> waits;
    for (int i = 0; i < 14; ++i) {
        waits.push_back(brake.failed("anna", "127.0.0.1").waitSec);
        clock_.advanceSeconds(waits.back());
    }
    EXPECT_EQ(waits, (std::vector<int64_t>{0, 0, 0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300}));
    clock_.advanceSeconds(3601);
    EXPECT_EQ(brake.failed("anna", "127.0.0.1").waitSec, 0) << "an hour without failures starts the count again";
    EXPECT_EQ(brake.failed("anna", "127.0.0.1").waitSec, 0);

    // The name's pace stays small however many addresses guess it.
    for (int i = 0; i < 100; ++i)
        EXPECT_LE(brake.failed("bela", "127.0.1." + std::to_string(i)).waitSec, policy.namePaceSec);

    // Beyond three pairs the stalest count goes.
    for (int k = 1; k <= 4; ++k)
        for (int i = 0; i < 4; ++i)
            brake.failed("b" + std::to_string(k), "127.0.0." + std::to_string(k));
    EXPECT_GT(brake.waitSeconds("b4", "127.0.0.4"), 0);
    EXPECT_EQ(brake.waitSeconds("b1", "127.0.0.1"), 0) << "dropped for b4";
}

// A name one character longer than a user name can be is refused before the brake counts it:
// eleven such names from one address leave that address free, where eleven names that fit shut
// it out. Characters count, not bytes, and a refused name stays out of the log.
TEST_F(LoginBrakes, ANameLongerThanAnyUsersIsRefusedBeforeItIsCounted)
{
    const auto name = [](const std::string& character, int length, int i) {
        std::string out;
        for (int k = 1; k < length; ++k)
            out += character;
        return out + static_cast<char>('a' + i);
    };
    struct Case {
        std::string character;
        int length;
        bool counted;
    };
    const Case cases[] = {{"a", 20, true}, {"a", 21, false}, {"ő", 20, true}, {"ő", 21, false}, {"b", 100000, false}};
    int address = 20;
    for (const Case& c : cases) {
        const std::string peer = "127.0.0." + std::to_string(++address);
        for (int i = 0; i < 11; ++i) {
            const WebResponse r = tryLogin(name(c.character, c.length, i), "x", peer);
            EXPECT_NE(r.body.find("Hibás felhasználónév vagy jelszó."), std::string::npos);
        }
        EXPECT_EQ(shutOut(tryLogin("anna", "titok", peer)), c.counted) << c.length << " × " << c.character;
        const std::string start = name(c.character, 10, 0);
        for (const std::string& line : f.log.takeLines()) {
            if (!c.counted && !line.starts_with("Data: ")) {
                EXPECT_EQ(line.find(start), std::string::npos) << line;
            }
        }
    }
}

// Failed logins straight to the brake, each with a new name of 16 kB, ten from each of 200
// addresses: the brake keeps within its bytes, so the memory stays within a few MB of its start.
TEST_F(LoginBrakes, TheBrakesMemoryIsBoundedInBytes)
{
    LoginBrake brake;
    const std::string filler(16 * 1024, 'n');
    const auto fail = [&](int from, int to) {
        for (int a = from; a < to; ++a)
            for (int i = 0; i < 10; ++i)
                brake.failed(std::to_string(a * 10 + i) + filler, "127.0.1." + std::to_string(a));
    };
    fail(0, 20);
    const long before = klv::testing::statusKb("VmRSS");
    fail(20, 220);
    const long grown = klv::testing::statusKb("VmRSS") - before;
    EXPECT_LT(grown, 8 * 1024) << "kB more after 2000 failures with long names";
    std::cout << "resident memory after 2000 brake failures with 16 kB names: " << grown << " kB more\n";
    EXPECT_GT(brake.failed("anna", "127.0.1.5").waitSec, 0) << "the address's count is still kept";
}

// Where a try stands: a name that logged in from an address is known there, its colleagues'
// first tries from there are trusted too, until the address fails too often; elsewhere a try is
// fresh until it or its address fails.
TEST_F(LoginBrakes, LoginsLatelyMakeTriesTrusted)
{
    LoginBrake brake;
    EXPECT_EQ(brake.standing("anna", "10.0.0.1").kind, TryStanding::Kind::Fresh);
    brake.failed("anna", "10.0.0.1");
    EXPECT_EQ(brake.standing("anna", "10.0.0.1").kind, TryStanding::Kind::Failing);
    EXPECT_EQ(brake.standing("anna", "10.0.0.1").failures, 2) << "the name's there and the address's";
    brake.succeeded("anna", "10.0.0.1");
    EXPECT_EQ(brake.standing("anna", "10.0.0.1").kind, TryStanding::Kind::Known);
    EXPECT_EQ(brake.standing("bela", "10.0.0.1").kind, TryStanding::Kind::Colleague);
    EXPECT_EQ(brake.standing("anna", "10.0.0.2").kind, TryStanding::Kind::Fresh) << "only where she logged in";
    for (int i = 0; i < 4; ++i)
        brake.failed("anna", "10.0.0.1");
    EXPECT_EQ(brake.standing("anna", "10.0.0.1").kind, TryStanding::Kind::Colleague)
        << "a name failing there again is known no more";
    for (int i = 0; i < 12; ++i)
        brake.failed("guess" + std::to_string(i), "10.0.0.1");
    EXPECT_EQ(brake.standing("bela", "10.0.0.1").kind, TryStanding::Kind::Failing)
        << "an address guessing names is trusted no more";
    Clock::advanceSeconds(13 * 3600);
    EXPECT_EQ(brake.standing("anna", "10.0.0.1").kind, TryStanding::Kind::Fresh) << "logins are remembered for hours";
}

TEST_F(Pages, PreferencesShowAndSaveTheColumnsAndRows)
{
    const int user = f.addUser("A", "a", "pw", kAll);
    const std::string id = f.login("a", "pw");
    struct Case {
        int maxRows;
        const char* selected;
    };
    for (const Case c : {Case{25, "<option selected >25"}, Case{30, "<option selected >50"},
                         Case{2147483647, "<option selected >Mind"}, Case{0, "<option selected >10"}}) {
        f.data().execute("UPDATE \"wwwPref.db\" SET \"MaxRows\" = :m WHERE \"UserID\" = :u",
                         {{"m", c.maxRows}, {"u", user}});
        EXPECT_NE(f.get("/pref.html", "sessid=" + id).body.find(c.selected), std::string::npos) << c.maxRows;
    }
    // Position 1 comes back as the option's own text, a no-break space and "1".
    const WebResponse saved = f.post("/home.html", "sessid=" + id,
                                     f.form(id,
                                            {{"SavePref", "1"},
                                             {"f3",
                                              "\xC2\xA0"
                                              "1"},
                                             {"v3", "1"},
                                             {"f0", "x"},
                                             {"MaxRows", "Mind"}}));
    EXPECT_NE(saved.body.find("id=\"menu\""), std::string::npos);
    Database db = f.data();
    Statement st = db.prepare("SELECT \"I3\", \"V3\", \"V4\", \"I0\", \"MaxRows\" FROM \"wwwPref.db\" WHERE "
                              "\"UserID\" = :u");
    st.bind("u", user);
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.field(0).integer(), 0);
    EXPECT_TRUE(st.field(1).boolean());
    EXPECT_FALSE(st.field(2).boolean());
    EXPECT_EQ(st.field(3).integer(), -1) << "a position without digits is stored as -1";
    EXPECT_EQ(st.field(4).integer(), 2147483647);
    EXPECT_EQ(f.core->sessions().find(id)->rowsPerPage, 2147483647);
}

TEST_F(Pages, UnitListsOfferOnlyTheUsersUnitsWithTheLastChoice)
{
    const int user = f.addUser("A", "a", "pw", kAll | kRightAdmin);
    f.addExtension(0, "100", "Első");
    f.addExtension(0, "101", "Második");
    f.addExtension(0, "102", "Harmadik");
    f.grant(user, kUnitExtension, "100");
    f.grant(user, kUnitExtension, "101");
    const std::string id = f.login("a", "pw");
    std::string page = f.get("/unit.html", "sessid=" + id + "&rt=0").body;
    EXPECT_NE(page.find("value=\"100\""), std::string::npos);
    EXPECT_NE(page.find("value=\"101\""), std::string::npos);
    EXPECT_EQ(page.find("value=\"102\""), std::string::npos) << "an administrator's lists follow its own rights";

    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31}, {{"ext", "101"}});
    page = f.get("/unit.html", "sessid=" + id + "&rt=0").body;
    EXPECT_NE(page.find("value=\"101\" selected"), std::string::npos);
    EXPECT_EQ(page.find("value=\"100\" selected"), std::string::npos);
    f.data().execute("DELETE FROM \"wwwRight.db\" WHERE \"RUnits\" = '101'");
    page = f.get("/unit.html", "sessid=" + id + "&rt=0").body;
    EXPECT_EQ(page.find("value=\"101\""), std::string::npos);
    EXPECT_EQ(f.get("/unit.html", "sessid=" + id + "&rt=7").body.find("id=\"menu\"") != std::string::npos, true);
}

// Two sites, the first holding a folder name that is no folder: a user with rights on both logs
// in and works on the second; choosing the first, on the query form, in a query or on the
// administration pages, says which site is refused and stays where it was. With no site that
// can be used the login still works, and the pages name the site.
TEST(Sites, ASiteWithABadFolderNameIsRefusedOnlyWhenChosen)
{
    WebFixture f(false);
    f.data().exec("UPDATE \"SYS.DBF\" SET \"Dir\" = 'minta/x' WHERE \"Sys_ID\" = 0");
    const int anna = f.addUser("Anna", "anna", "pw", kAll);
    f.addUser("Admin", "admin", "pw", kAll | kRightAdmin);
    f.grant(anna, kUnitExtension, "100", 0);
    f.grant(anna, kUnitExtension, "200", 1);
    f.addExtension(1, "200", "Béla");
    f.addCall(1, false, {.ext = "200", .date = {2024, 3, 5}, .called = "1", .value = 1});
    const std::string refused = "A(z) „A” telephely nem választható, hibás a mappaneve: minta/x";
    const auto notice = [](const WebResponse& r) {
        const std::string open = "<p id=\"notice\" class=\"error\">";
        const size_t at = r.body.find(open);
        if (at == std::string::npos)
            return std::string();
        const size_t from = at + open.size();
        return r.body.substr(from, r.body.find("</p>", from) - from);
    };

    const std::string id = f.login("anna", "pw");
    ASSERT_FALSE(id.empty()) << "the login goes on to the first site that can be used";
    const std::string s = "sessid=" + id + "&rt=0";
    const WebResponse form = f.get("/unit.html", s);
    EXPECT_NE(form.body.find("<option value=\"1\" selected>B</option>"), std::string::npos) << form.body;
    EXPECT_NE(form.body.find("value=\"200\""), std::string::npos) << "the second site's units";
    EXPECT_EQ(notice(form), "");

    const WebResponse chosen = f.post("/unit.html", s + "&reload=1", f.form(id, {{"system", "0"}}));
    EXPECT_EQ(notice(chosen), refused);
    EXPECT_NE(chosen.body.find("<option value=\"1\" selected>B</option>"), std::string::npos);
    EXPECT_NE(chosen.body.find("value=\"200\""), std::string::npos);

    const WebResponse queried = f.query(id, 0, {2024, 3, 1}, {2024, 3, 31}, {{"system", "0"}, {"ext", "100"}});
    EXPECT_EQ(notice(queried), refused);
    EXPECT_NE(queried.body.find("id=\"menu\""), std::string::npos) << "the home page";
    EXPECT_NE(f.query(id, 0, {2024, 3, 1}, {2024, 3, 31}, {{"system", "1"}, {"ext", "200"}}).body.find("id=\"status\""),
              std::string::npos)
        << "the second site is queried";

    const std::string admin = "sessid=" + f.login("admin", "pw") + "&rt=2";
    const WebResponse frame = f.get("/admin.html", admin + "&system=0");
    EXPECT_EQ(notice(frame), refused);
    EXPECT_NE(f.get("/admin_list.html", admin + "&deptkod=").body.find(">200</a>"), std::string::npos)
        << "the administration pages stay on the second site";
    EXPECT_NE(f.get("/admin_left.html", admin).body.find("<option value=\"1\" selected>B</option>"), std::string::npos);

    f.data().exec("UPDATE \"SYS.DBF\" SET \"Dir\" = '..' WHERE \"Sys_ID\" = 1");
    const std::string none = f.login("anna", "pw");
    ASSERT_FALSE(none.empty()) << "no site can be used: the login still works";
    EXPECT_NE(f.get("/home.html", "sessid=" + none).body.find("id=\"menu\""), std::string::npos);
    EXPECT_NE(f.get("/unit.html", "sessid=" + none + "&rt=0").body.find(htmlForm(refused)), std::string::npos);
}

}  // namespace
