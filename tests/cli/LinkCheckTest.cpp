// qvn-build --check-links against a scripted HTTP server on 127.0.0.1, every host name mapped to
// it with --resolve: each kind of answer gets its verdict and message, requests are polite (two
// at once per host, --jobs overall, Retry-After, growing waits, one GET a hop), the history
// file turns a first failure into a warning, and Ctrl+C still prints what was found. The same on
// Linux and on Windows (under Wine too).
#include "LinkCheckSupport.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

using namespace qvn::test::links;

// Every behaviour in one run, each on a host of its own, since they take their time in parallel:
// the verdict line each one prints, and what the server was asked.
TEST_F(LinkCheckTest, EachAnswerGetsItsVerdict) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    sites.Add("gone404.test", Always(Status(404)));
    sites.Add("gone410.test", Always(Status(410)));
    sites.Add("moved301.test", MovedTo(301, "new301.test"));
    sites.Add("moved308.test", MovedTo(308, "new308.test"));
    sites.Add("new301.test");
    sites.Add("new308.test");
    sites.Add("temporary.test", [](const HttpFixture::Request& r, int) {
        if (r.path == "/")
            return Status(302, {{"Location", "/a"}});
        if (r.path == "/a")
            return Status(307, {{"Location", "/b"}});
        return Status(200);
    });
    sites.Add("loop.test", [](const HttpFixture::Request& r, int) {
        return Status(302, {{"Location", r.path == "/a" ? "/b" : "/a"}});
    });
    sites.Add("endless.test", [](const HttpFixture::Request& r, int) {
        return Status(302, {{"Location", r.path + "x"}});
    });
    sites.Add("flaky.test", [](auto&, int nth) { return Status(nth < 2 ? 500 : 200); });
    sites.Add("down.test", Always(Status(503)));
    sites.Add("busy.test", [](auto&, int nth) {
        return nth == 0 ? Status(429, {{"Retry-After", "2"}}) : Status(200);
    });
    sites.Add("forbidden.test", Always(Status(403)));
    sites.Add("stall.test", Always(Act(Reply::Stall)));
    sites.Add("closed.test", Always(Act(Reply::Close)));
    sites.Add("closedonce.test",
              [](auto&, int nth) { return nth == 0 ? Act(Reply::Close) : Status(200); });
    sites.Add("healthy.test");
    // Retry-After on an answer that is not asked again changes nothing.
    sites.Add("gonelater.test", Always(Status(404, {{"Retry-After", "3600"}})));
    // A redirect to the same URL that sets a cookie is followed once, with the cookie.
    sites.Add("cookie.test", [](const HttpFixture::Request& r, int) {
        return r.cookie == "seen=1" ? Status(200)
                                    : Status(302, {{"Location", "/"}, {"Set-Cookie", "seen=1"}});
    });
    sites.Add("cookieloop.test",
              Always(Status(302, {{"Location", "/"}, {"Set-Cookie", "seen=1"}})));
    sites.Add("movedaway.test", MovedTo(301, refused));
    sites.Add("escape.test", MovedTo(301, "/new\x1B[2J"));
    sites.Add("xn--r8jz45g.test"); // 例え.test
    // Answers that are no HTTP, each on a host of its own.
    std::string noise;
    for (int i = 0; i < 64; ++i)
        noise += static_cast<char>(i * 37 + 11);
    const std::string notHttp[] = {"hello\r\n\r\n",
                                   "HTTP/1.1 abc Fixture\r\nContent-Length: 0\r\n\r\n",
                                   "HTTP/1.1 99999 Fixture\r\nContent-Length: 0\r\n\r\n",
                                   "HTTP/1.1 -1 Fixture\r\nContent-Length: 0\r\n\r\n",
                                   "HTTP/1.1 700 Fixture\r\nContent-Length: 0\r\n\r\n",
                                   noise};
    for (std::size_t i = 0; i < std::size(notHttp); ++i) {
        Reply r;
        r.raw = notHttp[i];
        sites.Add("nothttp" + std::to_string(i) + ".test", Always(r));
    }
    Serve();

    struct Case {
        std::string url;
        std::string verdict; // after "links.csv:LINE: "; empty for a healthy link
        std::string asked;   // the requests its host saw, in order
    };
    std::vector<Case> cases = {
        {Url("healthy.test"), "", "GET /"},
        {Url("gone404.test"), "エラー: " + Url("gone404.test") + ": リンク切れです (HTTP 404)",
         "GET /"},
        {Url("gone410.test"), "エラー: " + Url("gone410.test") + ": リンク切れです (HTTP 410)",
         "GET /"},
        {Url("moved301.test"),
         "警告: " + Url("moved301.test") + ": 移転しています (HTTP 301): " + Url("new301.test"),
         "GET /"},
        {Url("moved308.test"),
         "警告: " + Url("moved308.test") + ": 移転しています (HTTP 308): " + Url("new308.test"),
         "GET /"},
        {Url("temporary.test"), "", "GET / GET /a GET /b"},
        {Url("loop.test", "/a"),
         "エラー: " + Url("loop.test", "/a") + ": リンク切れです (転送がループしています)",
         "GET /a GET /b"},
        {Url("endless.test", "/"),
         "注記: " + Url("endless.test") + ": 確認できませんでした (転送が 10 回を超えました)",
         "GET / GET /x GET /xx GET /xxx GET /xxxx GET /xxxxx GET /xxxxxx GET /xxxxxxx "
         "GET /xxxxxxxx GET /xxxxxxxxx GET /xxxxxxxxxx"},
        {Url("flaky.test"), "", "GET / GET / GET /"},
        {Url("down.test"),
         "注記: " + Url("down.test") + ": 確認できませんでした (HTTP 503, 3 回やり直しても)",
         "GET / GET / GET / GET /"},
        {Url("busy.test"), "", "GET / GET /"},
        {Url("forbidden.test"),
         "注記: " + Url("forbidden.test") + ": 確認できませんでした (HTTP 403)", "GET /"},
        {Url("stall.test"),
         "注記: " + Url("stall.test") +
             ": 確認できませんでした (応答がありません (1000 ミリ秒で打ち切り))",
         "GET / GET / GET / GET /"},
        {Url("closed.test"), "注記: " + Url("closed.test") + ": 確認できませんでした (",
         "GET / GET / GET / GET /"},
        {Url("closedonce.test"), "", "GET / GET /"},
        {refused, "エラー: " + refused + ": リンク切れです (接続を拒否されました)", ""},
        {"https://tls.test:" + std::to_string(server->Port()) + "/",
         "注記: https://tls.test:" + std::to_string(server->Port()) +
             "/: 確認できませんでした (TLS: ",
         ""},
        {"mailto:owner@example.org",
         "注記: mailto:owner@example.org: 確認できませんでした (http でも https でもありません)",
         ""},
        {"links/page.html",
         "注記: links/page.html: 確認できませんでした (http でも https でもありません)", ""},
        {"", "注記: : 確認できませんでした (URL がありません)", ""},
        {Url("gonelater.test"), "エラー: " + Url("gonelater.test") + ": リンク切れです (HTTP 404)",
         "GET /"},
        {Url("cookie.test"), "", "GET / GET /"},
        {Url("cookieloop.test"),
         "エラー: " + Url("cookieloop.test") + ": リンク切れです (転送がループしています)",
         "GET / GET /"},
        {Url("movedaway.test"),
         "エラー: " + Url("movedaway.test") + ": リンク切れです (接続を拒否されました, 転送先 " +
             refused + ")",
         "GET /"},
        // Control characters from the list and from a server are written out.
        {Url("healthy.test", "/\x1B[2J"),
         "注記: " + Url("healthy.test", "/\\x1B[2J") +
             ": 確認できませんでした (URL の形が正しくありません)",
         ""},
        {Url("escape.test"),
         "警告: " + Url("escape.test") +
             ": 移転しています (HTTP 301, 転送先は 転送先の URL の形が正しくありません): "
             "/new\\x1B[2J",
         "GET /"},
        // An internationalised host name is asked in ASCII (the conversion is the Url tests').
        {"http://例え.test:" + std::to_string(server->Port()) + "/", "", ""},
    };
    for (std::size_t i = 0; i < std::size(notHttp); ++i) {
        const std::string url = Url("nothttp" + std::to_string(i) + ".test");
        cases.push_back(
            {url, "注記: " + url + ": 確認できませんでした (サーバーの応答が HTTP ではありません)",
             "GET / GET / GET / GET /"});
    }
    std::vector<std::string> urls;
    for (const auto& c : cases)
        urls.push_back(c.url);
    urls.push_back(Url("gone404.test")); // listed twice: asked once, reported on both lines
    std::vector<std::string> extra = {"--resolve",
                                      "tls.test:" + std::to_string(server->Port()) + ":127.0.0.1"};
    const Result r = Check(urls, extra);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    auto byLine = ByLine(r.out, data);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.url);
        const auto it = byLine.find(static_cast<long long>(i + 1));
        if (c.verdict.empty()) {
            EXPECT_EQ(it, byLine.end());
        } else {
            ASSERT_NE(it, byLine.end());
            if (c.verdict.ends_with("(") || c.verdict.ends_with(" ")) { // a system's own words
                EXPECT_THAT(it->second, StartsWith(c.verdict));
            } else {
                EXPECT_EQ(it->second, c.verdict);
            }
        }
        if (!c.asked.empty()) {
            EXPECT_EQ(Asked(c.url.substr(7, c.url.find(':', 7) - 7)), c.asked);
        }
    }
    EXPECT_EQ(byLine[static_cast<long long>(std::size(cases) + 1)], byLine[2]);
    EXPECT_THAT(r.out, ::testing::EndsWith("\nエラー 8 件、警告 3 件、注記 16 件。\n"));
    EXPECT_EQ(Asked("xn--r8jz45g.test"), "GET /");
    // Every request names the program and its version, retries too.
    const std::string version = QvnBuild({"--version"}).out; // "qvn-build 1.2\n"
    for (const auto& request : server->Requests())
        EXPECT_EQ(request.userAgent, "Quorvane/" + version.substr(10, version.size() - 11))
            << request.host;

    // Retry-After is waited for, and the waits between retries grow.
    const auto busy = Times("busy.test");
    ASSERT_EQ(busy.size(), 2u);
    EXPECT_GE(busy[1] - busy[0], 1950ms);
    const auto down = Times("down.test");
    ASSERT_EQ(down.size(), 4u);
    EXPECT_GE(down[1] - down[0], 950ms);
    EXPECT_GT(down[2] - down[1], down[1] - down[0] + 500ms);
    EXPECT_GT(down[3] - down[2], down[2] - down[1] + 500ms);
}

#ifndef _WIN32
// A host name that does not resolve is dead. The name is asked in a network namespace of its own
// with nothing but loopback (unshare -n, which CI's root may run), where no query can leave the
// machine.
TEST_F(LinkCheckTest, HostNameThatDoesNotResolveIsDead) {
    const std::string url = "http://nosuchsite.test/";
    const std::string links = dir.Write("links.csv", "s," + url + ",a,d\n");
    const test::Exit end =
        test::Run("unshare", {"-n", QVN_BUILD_EXE, "--check-links", "--data", links},
                  {.streams = {{1, Stream::WriteTo(dir.Path("out"))},
                               {2, Stream::WriteTo(dir.Path("err"))}}});
    EXPECT_EQ(end.status, 1) << dir.Read("err");
    EXPECT_EQ(dir.Read("out"), links + ":1: エラー: " + url +
                                   ": リンク切れです (ホスト名が見つかりません)\n"
                                   "エラー 1 件、警告 0 件、注記 0 件。\n");
}
#endif

TEST_F(LinkCheckTest, NeverMoreThanTwoAtOnceToOneHostNorMoreThanJobsOverall) {
    const auto slow = [](auto&, int) {
        Reply r = Status(200);
        r.delay = 150ms;
        return r;
    };
    std::vector<std::string> urls;
    for (const std::string host : {"one.test", "two.test", "three.test", "four.test"}) {
        sites.Add(host, slow);
    }
    Serve();
    for (int i = 0; i < 12; ++i)
        urls.push_back(Url("one.test", "/" + std::to_string(i)));
    for (const std::string host : {"two.test", "three.test", "four.test"}) {
        for (int i = 0; i < 3; ++i)
            urls.push_back(Url(host, "/" + std::to_string(i)));
    }
    const Result r = Check(urls, {"--jobs", "5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, ""); // healthy links: nothing to report, not even the count
    EXPECT_EQ(server->Requests().size(), urls.size());
    EXPECT_EQ(server->MostAtOnce("one.test"), 2);
    EXPECT_EQ(server->MostAtOnceOnAnyHost(), 2);
    EXPECT_EQ(server->MostAtOnceOverall(), 5);
}

TEST_F(LinkCheckTest, DataThatCannotBeReadExitsOne) {
    const std::string missing = dir.Path("missing.csv");
    const Result r = QvnBuild({"--check-links", "--data", missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    test::ExpectFileFailure(r.err, "qvn-build: ファイル " + missing + " は開けません.", ENOENT);
}

TEST_F(LinkCheckTest, HistoryMakesAFirstFailureAWarningAndSparesFreshLinks) {
    sites.Add("gone.test", Always(Status(404)));
    sites.Add("healthy.test");
    Serve();
    const std::string state = dir.Path("state");
    const std::vector<std::string> urls = {Url("healthy.test"), Url("gone.test")};

    Result r = Check(urls, {"--state", state});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, data + ":2: 警告: " + Url("gone.test") +
                         ": リンク切れかもしれません (HTTP 404, 初めての失敗)\n"
                         "エラー 0 件、警告 1 件、注記 0 件。\n");
    const std::size_t asked = server->Requests().size();

    // Again at once: the healthy link is not asked, the dead one still only a warning.
    r = Check(urls, {"--state", state});
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr(": 警告: "));
    EXPECT_EQ(Asked("healthy.test"), "GET /");
    EXPECT_EQ(server->Requests().size(), asked + 1); // the dead link's

    // A day later by the history: both are asked, and the second failure is an error.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t dayAgo = now - 25 * 3600;
    dir.Write("state", "# history\n" + std::to_string(dayAgo) + " 0 " + Url("healthy.test") +
                           "\n0 " + std::to_string(dayAgo) + " " + Url("gone.test") + "\n");
    r = Check(urls, {"--state", state});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, data + ":2: エラー: " + Url("gone.test") +
                         ": リンク切れです (HTTP 404, 最初の失敗から 25 時間)\n"
                         "エラー 1 件、警告 0 件、注記 0 件。\n");
    EXPECT_EQ(Asked("healthy.test"), "GET / GET /");

    // Failing again less than 20 hours after the first failure is still only a warning.
    dir.Write("state", "0 " + std::to_string(now - 19 * 3600) + " " + Url("gone.test") + "\n");
    r = Check(urls, {"--state", state});
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out,
                HasSubstr(": 警告: " + Url("gone.test") +
                          ": リンク切れかもしれません (HTTP 404, 最初の失敗から 19 時間)\n"));
}

TEST_F(LinkCheckTest, HistoryThatCannotBeReadIsLeftAloneAndExitsOne) {
    sites.Add("healthy.test");
    Serve();
    const std::string state = dir.Write("state", "not a history\n");
    const Result r = Check({Url("healthy.test")}, {"--state", state});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("1 行目が読めません"));
    EXPECT_EQ(dir.Read("state"), "not a history\n");
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(LinkCheckTest, HistoryThatCannotBeWrittenStillPrintsTheFindings) {
    sites.Add("gone.test", Always(Status(404)));
    Serve();
    const std::string state = dir.Path("no-such-folder/state");
    const Result r = Check({Url("gone.test")}, {"--state", state});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr(": 警告: " + Url("gone.test")));
    test::ExpectFileFailure(r.err, "qvn-build: ファイル " + state + " を作成できません.", ENOENT);
}

// Wrong usage is told with the usage line, or with where to look when the options are well
// formed but --state names what cannot be a history (the data file however it is reached, or what
// is no file); the data is left as it was.
TEST_F(LinkCheckTest, WrongUsageExitsTwo) {
    const std::string d = dir.Write("links.csv", "s,http://a.test/,a,d\n");
    std::filesystem::create_directory(dir.Path("folder"));
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
#endif
    const std::string usage = "\nusage: qvn-build ",
                      tryHelp = "\nTry 'qvn-build --help' for more.\n";
    const struct {
        std::vector<std::string> args;
        std::string message; // after "qvn-build: "
    } cases[] = {
        {{"--check-links", "--data", d, "--jobs", "0"},
         "option '--jobs' takes a whole number from 1 to 1024" + usage},
        // Less than a millisecond would reach curl as no limit at all.
        {{"--check-links", "--data", d, "--timeout", "0.0004"},
         "option '--timeout' takes a number of seconds from 0.001 to 3600" + usage},
        // The entry is named, its control characters written out.
        {{"--check-links", "--data", d, "--resolve", "a.test:80:\x1B[2J"},
         "option '--resolve' takes HOST:PORT:ADDRESS (a port from 1 to 65535, an IPv4 or IPv6 "
         "address): 'a.test:80:\\x1B[2J'" +
             usage},
        {{"--check-links", "--data", d, "--state", "s", "--state", "t"},
         "option '--state' given twice" + usage},
        {{"--check-links", "--data", d, "--template", d},
         "option '--template' does not go with --check-links" + usage},
        {{"--check-links", "--data", d, "--output", "-"},
         "option '--output' does not go with --check-links: it writes no page" + usage},
        {{"--data", d, "--template", d, "--output", "-", "--jobs", "4"},
         "option '--jobs' goes only with --check-links" + usage},
        {{"--check", "--check-links", "--data", d},
         "options '--check' and '--check-links' do not go together" + usage},
        {{"--check-links"}, "missing --data" + usage},
        {{"--check-links", "--data", d, "--state", dir.Dir() + "/./links.csv"},
         "option '--state' names the data file: the history needs a file of its own" + tryHelp},
        {{"--check-links", "--data", d, "--state", dir.Path("folder")},
         "option '--state' names a folder (" + qvn::SystemReason(EISDIR) + ")" + tryHelp},
#ifndef _WIN32
        {{"--check-links", "--data", d, "--state", dir.Path("fifo")},
         "option '--state' names a FIFO, not a file" + tryHelp},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = QvnBuild(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, StartsWith("qvn-build: " + c.message));
        EXPECT_EQ(dir.Read("links.csv"), "s,http://a.test/,a,d\n");
    }
}

// A server that sends more than its answer's length leaves the connection holding bytes that are
// no answer: a request that fails on it is asked again on a connection of its own.
TEST_F(LinkCheckTest, BytesPastAnAnswerSpoilNoOtherVerdict) {
    Reply stray;
    stray.raw = "HTTP/1.1 200 Fixture\r\nContent-Length: 3\r\n\r\nok\nstray bytes\r\n";
    sites.Add("headbody.test", Always(stray));
    Serve();
    std::vector<std::string> urls;
    for (int i = 0; i < 8; ++i)
        urls.push_back(Url("headbody.test", "/" + std::to_string(i)));
    const Result r = Check(urls);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

// Names that differ in case or a final dot, and the names and spellings of one address, are one
// host: never more than two requests at once reach it.
TEST_F(LinkCheckTest, EverySpellingOfAnAddressSharesTheLimitOfTwo) {
    server.emplace(std::vector<std::string>{"127.0.0.1"}, 0, [](auto&, int) {
        Reply r;
        r.delay = 200ms;
        return r;
    });
    const std::string port = std::to_string(server->Port());
    std::vector<std::string> urls;
    for (const std::string host :
         {"Same.test", "same.test.", "SAME.TEST", "127.0.0.1", "localhost", "0x7f.1", "same.test"})
        urls.push_back("http://" + host + ":" + port + "/" + std::to_string(urls.size()));
    const Result r = Check(urls, {"--resolve", "same.test:" + port + ":127.0.0.1", "--resolve",
                                  "localhost:" + port + ":127.0.0.1"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(server->Requests().size(), urls.size());
    EXPECT_EQ(server->MostAtOnceOverall(), 2);
}

// Two checks at once with one history file: each one's links are in it afterwards.
TEST_F(LinkCheckTest, TwoChecksAtOnceKeepEachOthersHistory) {
    const auto slow = [](auto&, int) {
        Reply r;
        r.delay = 300ms; // both have read the history before either saves it
        return r;
    };
    sites.Add("one.test", slow);
    sites.Add("two.test", slow);
    Serve();
    const std::string state = dir.Path("state");
    const auto run = [&](const std::string& host) {
        return QvnBuild(
                   Args(dir.Write(host + ".csv", "s," + Url(host) + ",a,d\n"), {"--state", state}))
            .status;
    };
    int first = -1;
    std::thread other([&] { first = run("one.test"); });
    const int second = run("two.test");
    other.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    const std::string kept = dir.Read("state");
    EXPECT_THAT(kept, HasSubstr(" " + Url("one.test") + "\n"));
    EXPECT_THAT(kept, HasSubstr(" " + Url("two.test") + "\n"));
}

// Findings that cannot reach their reader are a failure, with the system's reason.
TEST_F(LinkCheckTest, AReportThatCannotBeWrittenFails) {
    struct Full : std::streambuf {
        int overflow(int) override {
            errno = ENOSPC;
            return traits_type::eof();
        }
    } full;
    std::ostream out(&full);
    std::ostringstream err;
    sites.Add("gone.test", Always(Status(404)));
    Serve();
    EXPECT_EQ(qvn::cli::run(Args(WriteData({Url("gone.test")})), out, err), 1);
    EXPECT_EQ(err.str(),
              "qvn-build: ストリームへの書き込みエラー. (" + qvn::SystemReason(ENOSPC) + ")\n");
}

// A password in a URL is neither printed nor kept, and the history is its owner's alone; control
// characters in the data file's name are written out.
TEST_F(LinkCheckTest, NoPasswordNorControlCharacterGoesOutRaw) {
    sites.Add("gone.test", Always(Status(404)));
    Serve();
#ifdef _WIN32
    const std::string name = "links.csv", shown = dir.Path(name);
#else
    const std::string name = "links\x1B[2J.csv", shown = dir.Path("links\\x1B[2J.csv");
    const mode_t umask = ::umask(0);
#endif
    const std::string secret = "http://user:secret@gone.test:" + std::to_string(server->Port());
    const std::string links = dir.Write(name, "s," + secret + "/,a,d\n");
    const Result r = QvnBuild(Args(links, {"--state", dir.Path("state")}));
    const std::string hidden = "http://user:***@gone.test:" + std::to_string(server->Port()) + "/";
    EXPECT_EQ(r.out, shown + ":1: 警告: " + hidden +
                         ": リンク切れかもしれません (HTTP 404, 初めての失敗)\n"
                         "エラー 0 件、警告 1 件、注記 0 件。\n");
    EXPECT_THAT(dir.Read("state"), HasSubstr(" " + hidden + "\n"));
    EXPECT_THAT(dir.Read("state"), Not(HasSubstr("secret")));
#ifndef _WIN32
    ::umask(umask);
    struct stat st {};
    ASSERT_EQ(::stat(dir.Path("state").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

// The real program, interrupted with Ctrl+C (SIGINT) while one link stalls: it prints what it
// found.
TEST_F(LinkCheckTest, InterruptPrintsWhatWasFoundSoFar) {
    sites.Add("gone.test", Always(Status(404)));
    sites.Add("stall.test", Always(Act(Reply::Stall)));
    Serve();
    timeout = "30";
    const auto args = Args(WriteData({Url("gone.test"), Url("stall.test")}));
    test::Options options{
        .streams = {{1, Stream::WriteTo(dir.Path("out"))}, {2, Stream::WriteTo(dir.Path("err"))}}};
#ifdef _WIN32
    // On a console of its own, which this process joins to send the keys' event.
    test::PseudoConsole console;
    options.console = &console;
#endif
    test::Child checking(QVN_BUILD_EXE, args, options);
    // Once the stalled request is open, the dead link is known.
    for (int i = 0; i < 100 && server->MostAtOnce("stall.test") == 0; ++i)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(300ms);
#ifdef _WIN32
    ASSERT_TRUE(console.Join(checking.Id()));
    EXPECT_TRUE(console.Signal(CTRL_C_EVENT));
#else
    checking.Signal(SIGINT);
#endif
    const test::Exit end = checking.Wait(10s);
    ASSERT_EQ(end.signal, 0);
    EXPECT_EQ(end.status, 130);
    EXPECT_EQ(dir.Read("out"),
              data + ":1: エラー: " + Url("gone.test") +
                  ": リンク切れです (HTTP 404)\nエラー 1 件、警告 0 件、注記 0 件。\n");
    EXPECT_EQ(dir.Read("err"), "qvn-build: 中断しました: URL 2 件のうち 1 件を確認しました\n");
}

} // namespace
