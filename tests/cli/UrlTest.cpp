// The link check's reading of URLs: the host a connection sees (internationalised names in ASCII,
// one spelling for one address), the --resolve entries, and the URL with its password hidden.
#include "Url.h"

#include <gtest/gtest.h>

namespace {

using qvn::linkcheck::ReadResolveEntry;
using qvn::linkcheck::ReadTarget;
using qvn::linkcheck::WithoutPassword;

TEST(Url, TheHostAsTheConnectionSeesIt) {
    const struct {
        std::string url, asked, host; // asked and host empty: the URL cannot be asked
    } cases[] = {
        {"http://A.Test./x", "http://A.Test./x", "a.test"},
        {"http://0x7f.1/", "http://0x7f.1/", "127.0.0.1"},
        {"http://[::ffff:127.0.0.1]:8/", "http://[::ffff:127.0.0.1]:8/", "127.0.0.1"},
        {"http://[0:0::1]/", "http://[0:0::1]/", "::1"},
        {"http://例え.test/a?b", "http://xn--r8jz45g.test/a?b", "xn--r8jz45g.test"},
        {"http://\x83\x65\x83\x58\x83\x67.test/", "http://xn--zckzah.test/", "xn--zckzah.test"},
        {"https://ＥＸＡＭＰＬＥ.test/", "https://example.test/", "example.test"},
        {"http://a b/", "", ""},
        {"http://\xFF\xFF.test/", "", ""}, // neither UTF-8 nor code page 932
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto target = ReadTarget(c.url);
        ASSERT_EQ(target.has_value(), !c.host.empty());
        if (target) {
            EXPECT_EQ(target->url, c.asked);
            EXPECT_EQ(target->host, c.host);
        }
    }
}

TEST(Url, ResolveEntriesAreReadAsCurlReadsThem) {
    const auto entry = ReadResolveEntry("A.Test.:8080:[::ffff:127.0.0.2],::1,127.0.0.3");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->host, "a.test");
    EXPECT_EQ(entry->port, 8080);
    EXPECT_EQ(entry->addresses, (std::vector<std::string>{"127.0.0.2", "::1", "127.0.0.3"}));
    for (const char* bad : {"a.test:80:", ":80:127.0.0.1", "a.test:0:127.0.0.1",
                            "a.test:99999:127.0.0.1", "a.test:80:127.0.0.1,", "a.test:80:[::1",
                            "a.test:80:localhost", "a.test:80:127.0.0.1,999.0.0.1"})
        EXPECT_FALSE(ReadResolveEntry(bad)) << bad;
}

TEST(Url, PasswordsAreHidden) {
    const struct {
        std::string url, shown;
    } cases[] = {
        {"http://user:secret@h.test/", "http://user:***@h.test/"},
        {"https://u:p:q@h.test:8/?to=a@b", "https://u:***@h.test:8/?to=a@b"},
        {"http://user@h.test/", "http://user@h.test/"},
        {"http://user:@h.test/", "http://user:@h.test/"},
        {"http://h.test/a:b@c", "http://h.test/a:b@c"}, // in the path: no user information
        {"mailto:a:b@c", "mailto:a:b@c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutPassword(c.url), c.shown);
}

} // namespace
