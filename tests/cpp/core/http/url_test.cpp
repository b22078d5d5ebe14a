#include "core/http/url.h"
#include "core/http/http.h"

#include <gtest/gtest.h>

namespace http = kiv::http;

TEST(Url, RedactDropsCredentialsQueryAndFragment) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:secret@dl.example.org:8080/sub/x.zip?key=abc&id=7#top", "https://dl.example.org:8080/sub/x.zip"},
        {"http://example.org", "http://example.org"},
        {"http://a@b@example.org/p", "http://example.org/p"},
        {"http://example.org?key=1", "http://example.org"},
        {"no address?key=1", "no address"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(http::redact(in), out) << in;
}

TEST(Url, MaskQueryKeepsNamesOnly) {
    EXPECT_EQ(http::mask_query("http://u:p@h/dl?id=77&key=s3cret&flag&&x="), "http://h/dl?id=***&key=***&***&&x=***");
    EXPECT_EQ(http::mask_query("http://h/dl"), "http://h/dl");
    EXPECT_EQ(http::mask_query("http://h/dl?"), "http://h/dl?");
}

TEST(Url, ScrubRedactsEveryAddressInAText) {
    EXPECT_EQ(http::scrub("Could not resolve 'http://u:p@h.example/x?k=1' nor https://h2/?q=z, done"),
              "Could not resolve 'http://h.example/x' nor https://h2/ done");
    EXPECT_EQ(http::scrub("plain text"), "plain text");
}

TEST(Url, PercentEncodeAsUtf8) {
    EXPECT_EQ(http::percent_encode("Guten Tag"), "Guten%20Tag");
    EXPECT_EQ(http::percent_encode("a/b_c.d-e~f&g=h?i#j+k%"), "a/b_c.d-e~f%26g%3Dh%3Fi%23j%2Bk%25");
    EXPECT_EQ(http::percent_encode("\xC5\xBE" "aba"), "%C5%BEaba");
    EXPECT_EQ(http::percent_encode("a/b", ""), "a%2Fb");
}

TEST(Http, FailureTextInOneWording) {
    using kiv::http::Failure;
    using kiv::http::Response;
    struct Case {
        Response response;
        long last_error_status;
        const char* text;
    } cases[] = {
        {{Failure::timeout, "http://127.0.0.1:1/x", 0, "", ""}, 999, "time-out: http://127.0.0.1:1/x"},
        {{Failure::too_large, "http://h/x", 200, "OK", ""}, 999, "too large: http://h/x"},
        {{Failure::other, "refused", 0, "", ""}, 599, "failed: refused"},
        {{Failure::none, "", 200, "OK", "{}"}, 999, ""},
        {{Failure::none, "", 304, "Not Modified", ""}, 999, ""},  // not an error status
        {{Failure::none, "", 404, "Not Found", ""}, 999, "HTTP 404 Not Found"},
        {{Failure::none, "", 503, "", ""}, 999, "HTTP 503"},  // no reason phrase: no trailing blank
        {{Failure::none, "", 600, "", ""}, 999, "HTTP 600"},
        {{Failure::none, "", 600, "", ""}, 599, ""},  // a caller that reads odd statuses as answers
    };
    for (const auto& c : cases)
        EXPECT_EQ(kiv::http::failure_text(c.response, c.last_error_status), c.text) << c.response.status;
}
