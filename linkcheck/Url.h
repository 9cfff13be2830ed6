// The parts of a URL the link check works with: its scheme, the host as a connection sees it (an
// internationalised name in its ASCII form, one spelling for one address), the --resolve entries
// that send a host to an address, and the URL with its password hidden for the screen and the
// history.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn::linkcheck {

// The scheme of a URL in lower case, empty when it has none (a relative URL).
std::string SchemeOf(std::string_view url);

// A --resolve entry, "HOST:PORT:ADDRESS[,ADDRESS]...", as curl takes it: every ADDRESS an IPv4 or
// IPv6 literal (the latter in brackets or not), the port from 1 to 65535.
struct ResolveEntry {
    std::string host; // lower case, without a final dot
    long port = 0;
    std::vector<std::string> addresses; // each in its usual form ("127.0.0.1", "::1")
};
// nullopt when the entry is not of that form.
std::optional<ResolveEntry> ReadResolveEntry(std::string_view entry);

// An http or https URL as it is asked.
struct Target {
    std::string url;  // the URL, an internationalised host name in its ASCII form (xn--)
    std::string host; // the name or address connected to: lower case, no final dot, an address
                      // in its usual form (an IPv4 address in IPv6 clothing as IPv4)
    std::string name; // the host name as curl looks it up: in ASCII, a final dot kept; empty
                      // for an address, which curl does not look up
    long port = 0;
    std::string origin; // "http://host:port", the host in lower case and in ASCII: the site
    std::string path;   // "/" for none
};
// nullopt when the URL cannot be read, or its host name cannot be written in ASCII. A host that is
// not UTF-8 is read as code page 932, the links file's other encoding.
std::optional<Target> ReadTarget(std::string_view url);

// An address literal ("127.0.0.1", "[::1]", "::ffff:127.0.0.1") in its usual form, as a
// ResolveEntry holds it; nullopt for anything else.
std::optional<std::string> AddressForm(std::string_view host);

// Whether a path is a site's top page: "/", or an index page there ("/index.html").
bool IsTopPath(std::string_view path);

// url with the password of its user information replaced by "***" ("http://user:***@host/"), for
// everything that is shown or kept.
std::string WithoutPassword(std::string_view url);

} // namespace qvn::linkcheck
