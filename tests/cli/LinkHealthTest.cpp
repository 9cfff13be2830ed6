// qvn-build --check-links reading what live pages say, against the scripted server: parked and
// for-sale domains, soft 404s, no false alarm on ordinary pages, hostile servers kept within
// bounds, a site that became another one (--state), the JSON form, the repair of moved links
// (--fix-moved) and the progress line.
#include "Codec.h"
#include "LinkCheckSupport.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <sstream>

using ::testing::HasSubstr;

namespace {

using namespace qvn::test::links;

Reply Html(const std::string& html, std::vector<std::pair<std::string, std::string>> headers = {}) {
    Reply r;
    r.headers = std::move(headers);
    r.headers.emplace_back("Content-Type", "text/html");
    r.body = html;
    return r;
}

// A string as JSON writes it, for the few characters a path here may hold.
std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char c : text)
        out += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

TEST_F(LinkCheckTest, WhatALivePageSaysDecidesItsVerdict) {
    // What a page says is read from its decompressed body, in its charset; what the page says is
    // judged by the LinkHealth tests, the body and charset by the LinkPage tests.
    const std::string sjis = qvn::Utf8ToCp932("<meta charset=\"Shift_JIS\"><title>ようこそ</title>"
                                              "<p>このドメインは販売中です</p>");
    sites.Add("forsalesjis.test", Always(Html(Compress(sjis, 31), {{"Content-Encoding", "gzip"}})));
    sites.Add("parked.test", Always(Html("<title>Domain Parking</title>")));
    sites.Add("toservice.test", [this](auto&, int) {
        return Status(302, {{"Location", "http://www.sedo.com:" + std::to_string(server->Port()) +
                                             "/search?domain=toservice.test"}});
    });
    sites.Add("notfound.test", Always(Html("<title>ページが見つかりません</title>")));
    sites.Add("everything.test", Always(Html("<title>Welcome!</title>")));
    sites.Add("ordinary.test", [](const HttpFixture::Request& r, int) {
        return r.path == "/"           ? Html("<title>Jazz Club</title>")
               : r.path == "/gallery/" ? Html("<title>Gallery | Jazz Club</title>")
                                       : Status(404);
    });
    // No false alarm on a page whose title has 404 in it, in EUC-JP.
    sites.Add("eucjp.test",
              Always(Html("<title>404\xb9\xe6\xbc\xbc\xa4\xce\xc6\xfc\xb5\xad</title>")));
    sites.Add("userrule.test",
              Always(Html("<title>Soon</title><p>Under construction forever</p>")));
    Serve();
    // The user's own rules add to the built-in ones.
    std::filesystem::create_directory(qvn::test::NativePath(dir.Path(kConfigFolder)));
    dir.Write(std::string(kConfigFolder) + "/link-health.txt",
              "parked: under construction forever\n");
    SetEnvironment(kConfigHome, dir.Dir().c_str());
    const std::string sedo =
        "http://www.sedo.com:" + std::to_string(server->Port()) + "/search?domain=toservice.test";
    const struct {
        std::string url, verdict; // verdict empty: healthy
    } cases[] = {
        {Url("forsalesjis.test", "/index.html"),
         "エラー: " + Url("forsalesjis.test", "/index.html") +
             ": リンク切れです (ドメインが売りに出されています)"},
        {Url("parked.test"), "エラー: " + Url("parked.test") +
                                 ": リンク切れです (駐車ページ (パーキング) になっています)"},
        {Url("toservice.test"), "エラー: " + Url("toservice.test") +
                                    ": リンク切れです (ドメインが売りに出されています): " + sedo},
        {Url("notfound.test", "/a.html"),
         "エラー: " + Url("notfound.test", "/a.html") +
             ": リンク切れです (HTTP 200 ですが、ページがないと書かれています: "
             "「ページが見つかりません」)"},
        {Url("everything.test", "/diary/2019.html"),
         "エラー: " + Url("everything.test", "/diary/2019.html") +
             ": リンク切れです (HTTP 200 ですが、存在しないページと同じ題名です: 「Welcome!」)"},
        {Url("everything.test", "/photos/"),
         "エラー: " + Url("everything.test", "/photos/") +
             ": リンク切れです (HTTP 200 ですが、存在しないページと同じ題名です: 「Welcome!」)"},
        {Url("everything.test"), ""}, // the top page is not compared
        {Url("ordinary.test"), ""},
        {Url("ordinary.test", "/gallery/"), ""},
        {Url("eucjp.test"), ""},
        {Url("userrule.test"), "エラー: " + Url("userrule.test") +
                                   ": リンク切れです (駐車ページ (パーキング) になっています)"},
    };
    std::vector<std::string> urls;
    for (const auto& c : cases)
        urls.push_back(c.url);
    const Result r = Check(urls);
    SetEnvironment(kConfigHome, "/nonexistent");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    const auto byLine = ByLine(r.out, data);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].url);
        const auto it = byLine.find(static_cast<long long>(i) + 1);
        EXPECT_EQ(it == byLine.end() ? "" : it->second, cases[i].verdict);
    }
    // A service the site is sent to is not asked; a made-up path is asked once a site.
    EXPECT_EQ(Asked("toservice.test"), "GET /");
    EXPECT_EQ(Asked("www.sedo.com"), "");
    const std::string everything = Asked("everything.test");
    EXPECT_EQ(everything.find("/quorvane-"), everything.rfind("/quorvane-")) << everything;
    EXPECT_NE(everything.find("/quorvane-"), std::string::npos) << everything;
    EXPECT_THAT(Asked("ordinary.test"), HasSubstr("GET /quorvane-"));
}

TEST_F(LinkCheckTest, JsonLinesGiveEachFindingsFieldsAndASummaryLast) {
    sites.Add("oldname.test", MovedTo(301, "newname.test"));
    sites.Add("newname.test", Always(Html("<title>New</title>")));
    sites.Add("gone.test", Always(Status(404)));
    sites.Add("healthy.test");
    Serve();
    const std::string port = std::to_string(server->Port());
    Result r = Check({Url("healthy.test"), Url("oldname.test"), Url("gone.test"),
                      "http://user:secret@gone.test:" + port + "/"},
                     {"--format", "json"});
    EXPECT_EQ(r.status, 1);
    const std::string file = "{\"file\":" + Json(data) + ",\"line\":";
    EXPECT_EQ(r.out,
              file + "2,\"url\":\"" + Url("oldname.test") +
                  "\",\"severity\":\"warning\",\"kind\":\"moved\",\"status\":200,\"location\":\"" +
                  Url("newname.test") + "\",\"message\":\"" + Url("oldname.test") +
                  ": 移転しています (HTTP 301): " + Url("newname.test") + "\"}\n" + file +
                  "3,\"url\":\"" + Url("gone.test") +
                  "\",\"severity\":\"error\",\"kind\":\"dead\",\"status\":404,\"location\":null,"
                  "\"message\":\"" +
                  Url("gone.test") + ": リンク切れです (HTTP 404)\"}\n" + file +
                  "4,\"url\":\"http://user:***@gone.test:" + port +
                  "/\",\"severity\":\"error\",\"kind\":\"dead\",\"status\":404,\"location\":null,"
                  "\"message\":\"http://user:***@gone.test:" +
                  port + "/: リンク切れです (HTTP 404)\"}\n" +
                  "{\"summary\":{\"error\":2,\"warning\":1,\"note\":0,\"checked\":4}}\n");
    // Nothing found: the summary alone. A URL of a Shift_JIS file is written as UTF-8.
    r = Check({Url("healthy.test")}, {"--format", "json"});
    EXPECT_EQ(r.out, "{\"summary\":{\"error\":0,\"warning\":0,\"note\":0,\"checked\":1}}\n");
    r = Check({"mailto:\x83\x65"}, {"--format", "json"});
    EXPECT_THAT(r.out, HasSubstr("\"url\":\"mailto:テ\""));
    EXPECT_EQ(QvnBuild(Args(data, {"--format", "xml"})).status, 2);
}

// Each stream counts what it sent; the check reads a bounded start of each answer and goes on.
TEST_F(LinkCheckTest, HostileServersCostNothing) {
    // Shared with the server's threads, which may outlive this function's locals.
    const auto sent = std::make_shared<std::map<std::string, std::atomic<std::size_t>>>();
    const auto endless = [sent](const std::string& host, std::string head,
                                std::function<std::string()> chunk) {
        (*sent)[host] = 0;
        return [sent, host, head, chunk](auto&, int) {
            Reply r;
            r.raw = head;
            r.stream = [sent, host, chunk](std::size_t bytes) {
                sent->at(host) = bytes;
                return chunk();
            };
            return r;
        };
    };
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    const std::shared_ptr<z_stream> zeros(new z_stream{}, [](z_stream* z) {
        deflateEnd(z);
        delete z;
    });
    deflateInit2(zeros.get(), 1, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    sites.Add("endless.test",
              endless("endless.test", ok + "\r\n", [] { return std::string(65536, 'x'); }));
    sites.Add("bomb.test", endless("bomb.test", ok + "Content-Encoding: gzip\r\n\r\n", [zeros] {
                  static const std::string none(1 << 20, '\0');
                  std::string out(1 << 16, '\0');
                  zeros->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(none.data()));
                  zeros->avail_in = static_cast<uInt>(none.size());
                  zeros->next_out = reinterpret_cast<Bytef*>(out.data());
                  zeros->avail_out = static_cast<uInt>(out.size());
                  deflate(zeros.get(), Z_SYNC_FLUSH);
                  out.resize(out.size() - zeros->avail_out);
                  return out;
              }));
    sites.Add("header.test", endless("header.test", "HTTP/1.1 200 OK\r\n",
                                     [] { return "X-Pad: " + std::string(1000, 'a') + "\r\n"; }));
    sites.Add("charset.test", endless("charset.test", ok.substr(0, ok.size() - 2) + "; charset=",
                                      [] { return std::string(65536, 'x'); }));
    sites.Add("endless404.test", endless("endless404.test", "HTTP/1.1 404 Gone\r\n\r\n",
                                         [] { return std::string(65536, 'x'); }));
    Serve();
    const auto start = HttpFixture::Clock::now();
    const Result r = Check({Url("endless.test"), Url("bomb.test"), Url("header.test"),
                            Url("charset.test"), Url("endless404.test")});
    EXPECT_LT(HttpFixture::Clock::now() - start, 5s);
    const auto byLine = ByLine(r.out, data);
    EXPECT_EQ(byLine.size(), 3u) << r.out;
    EXPECT_THAT(byLine.at(3), HasSubstr("応答のヘッダーが長すぎます (256 KiB を超えました)"));
    EXPECT_EQ(byLine.at(4),
              "注記: " + Url("charset.test") +
                  ": 確認できませんでした (応答のヘッダーが長すぎます (curl の上限は 1 "
                  "行 100 KiB))");
    EXPECT_EQ(byLine.at(5), "エラー: " + Url("endless404.test") + ": リンク切れです (HTTP 404)");
    // What the servers got out before the check stopped reading: socket buffers' worth.
    for (const auto& [host, bytes] : *sent)
        EXPECT_LT(bytes.load(), 16u << 20) << host;
}

TEST_F(LinkCheckTest, ASiteWhoseTitleSharesNothingWithTheOneRememberedHasChanged) {
    std::atomic<int> version{0};
    sites.Add("cat.test", [&version](auto&, int) {
        static const char* titles[] = {"猫の手帖", "猫の手帖 2026年版", "Best Online Casino"};
        return Html(std::string("<title>") + titles[version.load()] + "</title>");
    });
    Serve();
    const std::string state = dir.Path("state");
    const auto age = [&] { // the last healthy answer two days ago: asked again
        std::string kept = dir.Read("state");
        const std::size_t line = kept.find('\n') + 1;
        kept.replace(line, kept.find(' ', line) - line, "1000");
        dir.Write("state", kept);
    };
    // The first title is remembered, and a first check flags nothing for a title.
    Result r = Check({Url("cat.test")}, {"--state", state});
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(dir.Read("state"), HasSubstr(" " + Url("cat.test") + "\t猫の手帖\n"));
    version = 1;
    age();
    r = Check({Url("cat.test")}, {"--state", state});
    EXPECT_EQ(r.out, "");
    version = 2;
    age();
    r = Check({Url("cat.test")}, {"--state", state});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, data + ":1: 警告: " + Url("cat.test") +
                         ": 別のサイトになったようです (題名「猫の手帖 2026年版」→「Best Online "
                         "Casino」)\nエラー 0 件、警告 1 件、注記 0 件。\n");
}

TEST_F(LinkCheckTest, FixMovedRewritesOnlyTheUrlsOfPermanentlyMovedSites) {
    sites.Add("moved.test", MovedTo(301, "new.test"));
    sites.Add("new.test", Always(Html("<title>New</title>")));
    sites.Add("twice.test", MovedTo(308, "moved.test"));
    sites.Add("temporary.test", MovedTo(302, "new.test"));
    sites.Add("halfway.test", MovedTo(301, "temporary.test"));
    sites.Add("toparked.test", MovedTo(301, "parked.test"));
    sites.Add("parked.test", Always(Html("<title>This domain is for sale</title>")));
    sites.Add("togone.test", MovedTo(301, "gone.test"));
    sites.Add("gone.test", Always(Status(404)));
    std::string editedWhileAsked; // a data file that edit.test changes when it is asked
    sites.Add("edit.test", [this, &editedWhileAsked](auto&, int) {
        std::ofstream(editedWhileAsked, std::ios::binary) << "edited meanwhile\n";
        return Status(301, {{"Location", Url("new.test")}});
    });
    Serve();
    // Shift_JIS with CR LF, a line without a break at the end, and bytes each line keeps.
    const std::string text = qvn::Utf8ToCp932(
        "猫の手帖," + Url("moved.test") + ",たま,  説明, 続き\r\n" + "二度," + Url("twice.test") +
        ",,\r\n" + "一時," + Url("temporary.test") + ",,\r\n" + "途中," + Url("halfway.test") +
        ",,\r\n" + "売り物," + Url("toparked.test") + ",,\r\n" + "消えた," + Url("togone.test") +
        ",,\r\n" + "同じ," + Url("moved.test") + ",,");
    data = dir.Write("links.csv", text);
    Result r = QvnBuild(Args(data, {"--fix-moved"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.out,
                HasSubstr(data + ":1: 更新: " + Url("moved.test") + " → " + Url("new.test") + "\n" +
                          data + ":2: 更新: " + Url("twice.test") + " → " + Url("new.test") + "\n" +
                          data + ":7: 更新: " + Url("moved.test") + " → " + Url("new.test") +
                          "\nエラー 2 件、警告 4 件、注記 0 件。\n"));
    std::string expected = text;
    for (const std::string& from : {Url("moved.test"), Url("twice.test"), Url("moved.test")})
        expected.replace(expected.find(from), from.size(), Url("new.test"));
    EXPECT_EQ(dir.Read("links.csv"), expected);

    // A file changed while it was checked is not written.
    editedWhileAsked = dir.Write("edited.csv", "s," + Url("edit.test") + ",a,d\n");
    r = QvnBuild(Args(editedWhileAsked, {"--fix-moved", "--format", "json"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("\"kind\":\"moved\""));
    EXPECT_EQ(r.err, "qvn-build: ファイル " + editedWhileAsked +
                         " は確認の間にほかで変更されたので、移転先の URL を書き込みませんでした。"
                         "もう一度確認してください.\n");
    EXPECT_EQ(dir.Read("edited.csv"), "edited meanwhile\n");
}

TEST_F(LinkCheckTest, ALongCheckShowsItsProgressOnATerminalAndRemovesIt) {
    // URL i answers after i × 100 ms: a new count every 100 ms, for 1.5 s.
    const auto slow = [](const HttpFixture::Request& r, int) {
        const int i = std::stoi(r.path.substr(1));
        Reply reply = Status(i % 2 ? 200 : 404);
        reply.delay = std::chrono::milliseconds(100 * i);
        return reply;
    };
    for (int h = 0; h < 8; ++h)
        sites.Add("slow" + std::to_string(h) + ".test", slow);
    Serve();
    std::vector<std::string> urls;
    for (int i = 0; i < 16; ++i)
        urls.push_back(Url("slow" + std::to_string(i % 8) + ".test", "/" + std::to_string(i)));
    timeout = "5";
    auto args = Args(WriteData(urls));
    std::ostringstream out, err;
    const auto start = HttpFixture::Clock::now();
    EXPECT_EQ(qvn::cli::run(args, out, err, true), 1);
    const double seconds = std::chrono::duration<double>(HttpFixture::Clock::now() - start).count();
    const std::string shown = err.str();
    std::size_t draws = 0;
    for (std::size_t at = 0; (at = shown.find("\r確認 ", at)) != std::string::npos; ++at)
        ++draws;
    EXPECT_GE(draws, 2u) << shown;
    EXPECT_LE(static_cast<double>(draws), (seconds - 1) * 10 + 1) << shown;
    EXPECT_THAT(shown, HasSubstr(" / 16 件: エラー "));
    // Removed at the end: spaces over the widest line, the cursor back at its start.
    const std::size_t last = shown.rfind('\r', shown.size() - 2);
    EXPECT_EQ(shown.substr(last + 1, shown.size() - last - 2).find_first_not_of(' '),
              std::string::npos);
    EXPECT_THAT(out.str(), ::testing::EndsWith("\nエラー 8 件、警告 0 件、注記 0 件。\n"));
    // A check of less than a second shows nothing.
    std::ostringstream quickOut, quickErr;
    args[2] = dir.Write("quick.csv", "s," + Url("slow0.test", "/0") + ",a,d\n");
    qvn::cli::run(args, quickOut, quickErr, true);
    EXPECT_EQ(quickErr.str(), "");
}

} // namespace
