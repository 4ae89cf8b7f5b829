#pragma once
// A web address split into its components after RFC 3986: scheme, user, password, host, port,
// path, query (with its items) and fragment.
//
// Components are kept percent-encoded exactly as they stand in the address, so an address that is
// split and joined again comes back byte for byte; the plain getters decode them. Characters a
// component may not hold (spaces, text beyond ASCII, a "%" without two hex digits after it ...)
// are percent-encoded when the address is read or a component is set, always the same way, so
// the joined form of the same components is the same on every call.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel {

struct URLQueryItem {
    std::string name;
    /// Absent when the item has no "=" ("?flag"); empty when nothing follows it ("?flag=").
    std::optional<std::string> value;

    friend bool operator==(const URLQueryItem&, const URLQueryItem&) = default;
};

class URLComponents {
public:
    URLComponents() = default;

    /// Splits an address (absolute, or a relative reference) without resolving it against a
    /// base. Absent when it cannot be split: a malformed scheme, a port that is not a number
    /// from 0 to 65535, or an unclosed or malformed "[...]" host.
    static std::optional<URLComponents> parse(std::string_view address);

    /// The components joined back into an address; absent when they cannot form one (an invalid
    /// scheme, a path that does not start with "/" after a host, a path starting with "//"
    /// without a host, or a first path segment with ":" and no scheme).
    std::optional<std::string> string() const;

    // MARK: Percent-decoded components

    const std::optional<std::string>& scheme() const { return scheme_; }
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    /// The host with percent escapes decoded and without the brackets of an IP literal
    /// ("[::1]" reads "::1"); its letter case is kept as written.
    std::optional<std::string> host() const;
    const std::optional<int>& port() const { return port_; }
    std::string path() const;
    std::optional<std::string> query() const;
    std::optional<std::vector<URLQueryItem>> queryItems() const;
    std::optional<std::string> fragment() const;

    void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
    void setUser(const std::optional<std::string>& user);
    void setPassword(const std::optional<std::string>& password);
    /// A host holding ":" is written as an IP literal in brackets.
    void setHost(const std::optional<std::string>& host);
    void setPort(std::optional<int> port) { port_ = port; }
    void setPath(std::string_view path);
    /// Appends one path segment after a "/" (none is doubled): the text is percent-encoded as a
    /// segment, so a "/", "?", "#" or "%" in it stays inside the segment, and a segment "." or
    /// ".." is written with its dots escaped so it is not taken as a step up the path.
    void appendPathComponent(std::string_view component);
    void setQuery(const std::optional<std::string>& query);
    /// Writes the items as the query; "&", "=" (in names), "+" and "#" are percent-encoded.
    /// An empty list leaves an empty query ("?"), an absent one removes the query.
    void setQueryItems(const std::optional<std::vector<URLQueryItem>>& items);
    void setFragment(const std::optional<std::string>& fragment);

    // MARK: Percent-encoded components, as they stand in the address

    const std::optional<std::string>& percentEncodedUser() const { return user_; }
    const std::optional<std::string>& percentEncodedPassword() const { return password_; }
    /// With the brackets of an IP literal.
    const std::optional<std::string>& percentEncodedHost() const { return host_; }
    const std::string& percentEncodedPath() const { return path_; }
    const std::optional<std::string>& percentEncodedQuery() const { return query_; }
    /// The query split on "&" (empty pieces kept) and each piece on its first "=".
    std::optional<std::vector<URLQueryItem>> percentEncodedQueryItems() const;
    const std::optional<std::string>& percentEncodedFragment() const { return fragment_; }

    // The setters encode what the component may not hold and keep valid escapes as given.
    void setPercentEncodedUser(const std::optional<std::string>& user);
    void setPercentEncodedPassword(const std::optional<std::string>& password);
    void setPercentEncodedHost(const std::optional<std::string>& host);
    void setPercentEncodedPath(std::string_view path);
    void setPercentEncodedQuery(const std::optional<std::string>& query);
    void setPercentEncodedQueryItems(const std::optional<std::vector<URLQueryItem>>& items);
    void setPercentEncodedFragment(const std::optional<std::string>& fragment);

    /// Decodes every "%XX" escape; a "%" without two hex digits after it stays as it is.
    static std::string percentDecoded(std::string_view text);

    friend bool operator==(const URLComponents&, const URLComponents&) = default;

private:
    std::optional<std::string> scheme_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

/// True for "localhost", an IPv4 address in 127.0.0.0/8 and the IPv6 loopback address, with or
/// without brackets, in any letter case.
bool isLoopbackHost(std::string_view host);

}  // namespace daxel
