#include "urls/addressidentity.h"

#include <gtest/gtest.h>

#include <string>

using namespace modMain;

namespace {

// Two addresses and whether a browser opens them as the same address.
struct IdentityPair {
    const char *name;
    const char *a; // UTF-8
    const char *b;
    bool same;
};

class IdentityPairs : public ::testing::TestWithParam<IdentityPair> {};

TEST_P(IdentityPairs, AreTheSameExactlyWhenABrowserOpensThemAsOne) {
    const QString a = QString::fromUtf8(GetParam().a);
    const QString b = QString::fromUtf8(GetParam().b);
    EXPECT_EQ(AddressIdentity(a) == AddressIdentity(b), GetParam().same)
        << AddressIdentity(a).toStdString() << " / " << AddressIdentity(b).toStdString();
}

constexpr bool kEqual = true;
constexpr bool kUnequal = false;

INSTANTIATE_TEST_SUITE_P(
    AddressIdentity, IdentityPairs,
    ::testing::Values(
        // What View opens.
        IdentityPair{"same_text", "http://example.org/a", "http://example.org/a", kEqual},
        IdentityPair{"no_scheme_is_http", "example.org", "http://example.org/", kEqual},
        IdentityPair{"blanks_around", "  example.org ", "example.org", kEqual},
        IdentityPair{"other_scheme_opens_as_a_path", "ftp://example.org", "example.org", kUnequal},
        IdentityPair{"http_and_https_differ", "https://example.org", "http://example.org",
                     kUnequal},
        // Scheme and host.
        IdentityPair{"scheme_in_capitals", "HTTPS://example.org", "https://example.org", kEqual},
        IdentityPair{"host_in_capitals", "Example.ORG/a", "http://example.org/a", kEqual},
        IdentityPair{"more_slashes_after_the_scheme", "http:///\\example.org", "example.org",
                     kEqual},
        IdentityPair{"escaped_host_letters", "%45xample.org", "example.org", kEqual},
        IdentityPair{"host_name_in_other_letters", "café.example", "xn--caf-dma.example", kEqual},
        IdentityPair{"host_name_in_other_capitals", "http://CAFÉ.example/",
                     "http://xn--caf-dma.example", kEqual},
        IdentityPair{"host_name_escaped_utf8", "caf%C3%A9.example", "café.example", kEqual},
        IdentityPair{"www_differs", "www.example.org", "example.org", kUnequal},
        IdentityPair{"final_dot_of_the_host_differs", "example.org.", "example.org", kUnequal},
        IdentityPair{"ipv4_in_hex", "0x7F.0.0.1", "127.0.0.1", kEqual},
        IdentityPair{"ipv4_in_octal", "0177.0.0.01", "127.0.0.1", kEqual},
        IdentityPair{"ipv4_as_one_number", "2130706433", "127.0.0.1", kEqual},
        IdentityPair{"ipv4_short", "127.1", "127.0.0.1", kEqual},
        IdentityPair{"ipv4_other_address", "127.0.0.2", "127.0.0.1", kUnequal},
        IdentityPair{"ipv6_shortest_form", "[0:0:0:0:0:0:0:1]", "[::1]", kEqual},
        IdentityPair{"ipv6_capitals_and_zeros", "[2001:DB8:0:0:1:0:0:1]", "[2001:db8::1:0:0:1]",
                     kEqual},
        IdentityPair{"ipv6_with_ipv4_end", "[::ffff:127.0.0.1]", "[::FFFF:7F00:1]", kEqual},
        // User info.
        IdentityPair{"user_info_kept", "user:pw@Example.org", "http://user:pw@example.org/",
                     kEqual},
        IdentityPair{"other_user", "ann@example.org", "bob@example.org", kUnequal},
        IdentityPair{"user_or_none", "ann@example.org", "example.org", kUnequal},
        IdentityPair{"empty_user_info", ":@example.org", "example.org", kEqual},
        IdentityPair{"empty_password", "ann:@example.org", "ann@example.org", kEqual},
        IdentityPair{"second_colon_escaped", "ann:p:w@example.org", "ann:p%3Aw@example.org",
                     kEqual},
        // Port.
        IdentityPair{"http_port_80", "example.org:80/a", "example.org/a", kEqual},
        IdentityPair{"https_port_443", "https://example.org:443", "https://example.org/", kEqual},
        IdentityPair{"empty_port", "example.org:/a", "example.org/a", kEqual},
        IdentityPair{"port_leading_zeros", "example.org:08080", "example.org:8080", kEqual},
        IdentityPair{"other_port", "example.org:8080", "example.org:8081", kUnequal},
        IdentityPair{"port_443_on_http", "example.org:443", "example.org", kUnequal},
        IdentityPair{"port_80_on_https", "https://example.org:80", "https://example.org", kUnequal},
        // Path.
        IdentityPair{"empty_path_is_slash", "example.org", "example.org/", kEqual},
        IdentityPair{"query_without_path", "example.org?q=1", "http://example.org/?q=1", kEqual},
        IdentityPair{"dot_segments", "example.org/a/./b/../c", "example.org/a/c", kEqual},
        IdentityPair{"escaped_dot_segments", "example.org/a/%2E/b/.%2e/%2e%2E/c", "example.org/c",
                     kEqual},
        IdentityPair{"double_dot_at_the_root", "example.org/../a", "example.org/a", kEqual},
        IdentityPair{"dot_segment_at_the_end", "example.org/a/b/..", "example.org/a/", kEqual},
        IdentityPair{"backslash_is_slash", "example.org\\a\\b", "example.org/a/b", kEqual},
        IdentityPair{"path_blank_escaped", "example.org/a b", "example.org/a%20b", kEqual},
        IdentityPair{"path_marks_escaped", "example.org/\"<>^`", "example.org/%22%3C%3E%5E%60",
                     kEqual},
        IdentityPair{"path_braces_escaped", "example.org/{x}", "example.org/%7Bx%7D", kEqual},
        IdentityPair{"path_letters_outside_ascii", "example.org/menü", "example.org/men%C3%BC",
                     kEqual},
        IdentityPair{"path_case_counts", "example.org/Path", "example.org/path", kUnequal},
        IdentityPair{"trailing_slash_on_a_path_counts", "example.org/a", "example.org/a/",
                     kUnequal},
        IdentityPair{"escape_not_decoded", "example.org/%41", "example.org/A", kUnequal},
        IdentityPair{"escape_hex_case_counts", "example.org/%7e", "example.org/%7E", kUnequal},
        IdentityPair{"part_of_the_address", "example.org/a/b", "example.org/a", kUnequal},
        // Query and fragment.
        IdentityPair{"query_blank_escaped", "example.org/?q=a b", "example.org/?q=a%20b", kEqual},
        IdentityPair{"query_marks_escaped", "example.org/?q=\"'<>", "example.org/?q=%22%27%3C%3E",
                     kEqual},
        IdentityPair{"query_backtick_kept", "example.org/?q=`", "example.org/?q=%60", kUnequal},
        IdentityPair{"query_backslash_kept", "example.org/?a\\b", "example.org/?a/b", kUnequal},
        IdentityPair{"query_case_counts", "example.org/?q=A", "example.org/?q=a", kUnequal},
        IdentityPair{"empty_query_counts", "example.org/?", "example.org/", kUnequal},
        IdentityPair{"fragment_marks_escaped", "example.org/#a b`\"<>",
                     "example.org/#a%20b%60%22%3C%3E", kEqual},
        IdentityPair{"fragment_quote_kept", "example.org/#'", "example.org/#%27", kUnequal},
        IdentityPair{"other_fragment", "example.org/#a", "example.org/#b", kUnequal},
        IdentityPair{"empty_fragment_counts", "example.org/#", "example.org/", kUnequal},
        // What the files cannot hold is compared as they hold it.
        IdentityPair{"tilde_as_stored", "example.org/~ann", "example.org/%7Eann", kEqual},
        IdentityPair{"bar_in_the_query_as_stored", "example.org/?a|b", "example.org/?a%7Cb",
                     kEqual},
        // No browser opens these: each is the same only as itself.
        IdentityPair{"blank_in_the_host_itself", "exa mple.org", "exa mple.org", kEqual},
        IdentityPair{"blank_in_the_host_escaped", "exa mple.org", "exa%20mple.org", kUnequal},
        IdentityPair{"port_too_high", "example.org:65536", "example.org", kUnequal},
        IdentityPair{"no_host", "http://", "http:///", kUnequal},
        IdentityPair{"blank_and_empty", "   ", "", kEqual}),
    [](const auto &info) { return std::string(info.param.name); });

// The identity as written out: the form the browsers write an address in,
// as Firefox writes it into an exported bookmark file.
struct IdentityText {
    const char *name;
    const char *address; // UTF-8
    const char *identity;
};

class IdentityTexts : public ::testing::TestWithParam<IdentityText> {};

TEST_P(IdentityTexts, AreTheAddressAsBrowsersWriteIt) {
    EXPECT_EQ(AddressIdentity(QString::fromUtf8(GetParam().address)),
              QString::fromLatin1(GetParam().identity));
    // The form a browser writes is its own identity.
    EXPECT_EQ(AddressIdentity(QString::fromLatin1(GetParam().identity)),
              QString::fromLatin1(GetParam().identity));
}

INSTANTIATE_TEST_SUITE_P(
    AddressIdentity, IdentityTexts,
    ::testing::Values(
        IdentityText{"blank", "  ", ""},
        IdentityText{"bare_host", "Example.ORG", "http://example.org/"},
        IdentityText{"every_part", "HTTPS://Ann:pw@Example.org:443/a/./b/../c?q=a b#f g",
                     "https://Ann:pw@example.org/a/c?q=a%20b#f%20g"},
        IdentityText{"backslashes", "example.org\\a\\b", "http://example.org/a/b"},
        IdentityText{"path_marks", "example.org/\" <>^`{}",
                     "http://example.org/%22%20%3C%3E%5E%60%7B%7D"},
        IdentityText{"other_letters", "CAFÉ.example/menü", "http://xn--caf-dma.example/men%C3%BC"},
        IdentityText{"other_letters_label_by_label", "a_b..Café.example",
                     "http://a_b..xn--caf-dma.example/"},
        IdentityText{"user_info_marks", "a;b:c:d@example.org", "http://a%3Bb:c%3Ad@example.org/"},
        IdentityText{"three_dots_are_a_name", "example.org/a/.../b", "http://example.org/a/.../b"},
        IdentityText{"ipv4", "0x7F.1:0080", "http://127.0.0.1/"},
        IdentityText{"ipv6", "[0:0::FFFF:127.0.0.1]:8080", "http://[::ffff:7f00:1]:8080/"},
        IdentityText{"ipv6_zeros_at_the_end", "[1:0:0:0:0:0:0:0]", "http://[1::]/"},
        IdentityText{"ipv6_first_longest_run", "[1:0:0:2:0:0:3:4]", "http://[1::2:0:0:3:4]/"},
        IdentityText{"stored_form", "example.org/~ann?a|b", "http://example.org/%7Eann?a%7Cb"},
        IdentityText{"unopenable_as_written", "HTTP://Exa mple.org", "HTTP://Exa mple.org"},
        IdentityText{"unopenable_opened", "example.org:99999", "http://example.org:99999"},
        IdentityText{"ipv4_out_of_range", "256.0.0.1", "http://256.0.0.1"},
        IdentityText{"bad_ipv6", "[1::2::3]", "http://[1::2::3]"}),
    [](const auto &info) { return std::string(info.param.name); });

// The byte form the find index uses gives the same identity.
TEST(AddressIdentity, BytesAndTextAgree) {
    for (const char *address : {"Example.org:80/a/../b c", "exa mple.org", "", "  x "}) {
        std::string key;
        StoredAddressIdentity(address, &key);
        EXPECT_EQ(QString::fromLatin1(key.data(), qsizetype(key.size())),
                  AddressIdentity(QString::fromLatin1(address)));
    }
}

} // namespace
