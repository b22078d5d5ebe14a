/*
 * Runs the subtitle download against scripted answers and checks what it saved, logged and how
 * often it fetched and paused. A Script hands the download its steps as callbacks (language,
 * fetch, save, pause, log), so no network, disk or waiting is involved. The download asks for the
 * language first, then fetches until an archive is saved, an error ends it or the attempts run
 * out. Each run needs a fresh Script, since the counts and lines add up in it.
 */
#include "core/online/subtitles.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <vector>

namespace subs = kiv::online::subtitles;
namespace http = kiv::http;

namespace {

http::Response answer(long status, std::string body = "PK", std::string reason = "") {
    http::Response r;
    r.status = status;
    r.reason = std::move(reason);
    r.body = std::move(body);
    return r;
}

http::Response failure(http::Failure kind, std::string text = "") {
    http::Response r;
    r.failure = kind;
    r.error = std::move(text);
    return r;
}

// The tests serve this page with status 200, so only the body tells that it is not an archive.
const std::string kErrorPage = "<html><head><title>Error on podnapisi.net</title></head></html>";

// A scripted run: the answers in order, and what happened.
struct Script {
    std::deque<http::Response> answers;
    bool language_missing = false;
    bool save_fails = false;
    int fetches = 0, pauses = 0;
    std::string saved;
    std::vector<std::string> lines;

    // The callbacks hold a pointer to this Script and work on its members, so the counts, the
    // lines and the saved body can be read once go() has returned.
    subs::Outcome go() {
        subs::Steps steps;
        steps.language = [this]() -> std::string {
            if (language_missing) throw std::runtime_error("'language_name'");
            return "Croatian";
        };
        steps.fetch = [this] {
            ++fetches;
            http::Response r = answers.front();
            // The last answer stays in the queue, so a script with a single answer repeats it for
            // as long as the download asks. The queue must hold at least one answer, as front() on
            // an empty deque is undefined.
            if (answers.size() > 1) answers.pop_front();
            return r;
        };
        steps.save = [this](const std::string& body) {
            if (save_fails) throw std::runtime_error("[Errno 2] No such file or directory: '/gone/x.zip'");
            saved = body;
        };
        steps.pause = [this] { ++pauses; };
        steps.log = [this](const std::string& line) { lines.push_back(line); };
        // The fetch step takes no address, so this link serves the messages only; its id is masked
        // before it gets here.
        return subs::download("P", "http://h/x?id=***", steps);
    }
};

}  // namespace

TEST(SubtitleDownload, UsableLinks) {
    EXPECT_TRUE(subs::usable_link("http://x"));
    EXPECT_TRUE(subs::usable_link("https://x"));
    EXPECT_TRUE(subs::usable_link("httpfoo"));  // the plain prefix rule
    EXPECT_FALSE(subs::usable_link(""));
    EXPECT_FALSE(subs::usable_link("ftp://x"));
}

TEST(SubtitleDownload, SavesOnFirstSuccess) {
    // The inner braces fill `answers`, the first member; the flags and counts keep their defaults.
    Script run{{answer(200, "PK-zip")}};
    const subs::Outcome o = run.go();
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(o.language, "Croatian");
    EXPECT_EQ(run.saved, "PK-zip");
    EXPECT_EQ(run.lines, (std::vector<std::string>{"P - Info: Subtitle file successfully downloaded."}));
    EXPECT_EQ(run.pauses, 0);
}

TEST(SubtitleDownload, BusyServerFiveTimes) {
    Script run{{answer(503)}};
    EXPECT_FALSE(run.go().saved);
    EXPECT_EQ(run.fetches, 5);
    EXPECT_EQ(run.pauses, 5);  // the last one pauses too
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[0], "P - Info: attempt 1/5: server error 503");
    EXPECT_EQ(run.lines[4], "P - Info: attempt 5/5: server error 503");
}

TEST(SubtitleDownload, ErrorPageComesBeforeTheStatus) {
    // The first answer has status 200 and would be saved as an archive if the status were looked
    // at first. Four fetches make three pauses, because the successful one is not followed by a
    // pause.
    Script run{{answer(200, kErrorPage), answer(502), answer(504), answer(200, "PK")}};
    const subs::Outcome o = run.go();
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(run.saved, "PK");
    EXPECT_EQ(run.lines, (std::vector<std::string>{"P - Info: attempt 1/5: error page",
                                                    "P - Info: attempt 2/5: server error 502",
                                                    "P - Info: attempt 3/5: server error 504",
                                                    "P - Info: Subtitle file successfully downloaded."}));
    EXPECT_EQ(run.pauses, 3);
}

TEST(SubtitleDownload, TimeOuts) {
    {  // the first is retried
        Script run{{failure(http::Failure::timeout), answer(200)}};
        EXPECT_TRUE(run.go().saved);
        EXPECT_EQ(run.lines.front(), "P - Timeout (attempt 1/2)");
        EXPECT_EQ(run.pauses, 1);
    }
    {  // a later one ends the download, whatever came before
        // The error page used up attempt 1, so this timeout is attempt 2 and is not retried,
        // although it is the first timeout of the run. The 200 behind it is never fetched.
        Script run{{answer(200, kErrorPage), failure(http::Failure::timeout), answer(200)}};
        EXPECT_FALSE(run.go().saved);
        EXPECT_EQ(run.lines, (std::vector<std::string>{"P - Info: attempt 1/5: error page", "P - Timeout (attempt 2/2)"}));
        EXPECT_EQ(run.fetches, 2);
    }
    {
        Script run{{answer(503), answer(503), failure(http::Failure::timeout), answer(200)}};
        EXPECT_FALSE(run.go().saved);
        // The first number counts all fetches, the two 503 answers included, while the 2 is the
        // limit for timeouts; so a third fetch that times out reads "3/2".
        EXPECT_EQ(run.lines.back(), "P - Timeout (attempt 3/2)");
    }
}

TEST(SubtitleDownload, OtherStatusStopsAtOnce) {
    // The 200 waits behind the 404 to show that nothing asks again: a second fetch would save it.
    Script run{{answer(404, "", "Not Found"), answer(200)}};
    EXPECT_FALSE(run.go().saved);
    EXPECT_EQ(run.fetches, 1);
    EXPECT_EQ(run.pauses, 0);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"P - Status: 404 - Not Found"}));
}

TEST(SubtitleDownload, UnexpectedErrorsStopWithTheShownLink) {
    const std::string prefix = "P - Error: Unexpected exception occurred - ";
    {
        Script run{{answer(200)}};
        // The language is asked for before the first fetch, so its failure leaves the fetch count
        // at 0.
        run.language_missing = true;
        EXPECT_FALSE(run.go().saved);
        EXPECT_EQ(run.fetches, 0);
        EXPECT_EQ(run.lines, (std::vector<std::string>{prefix + "'language_name' for http://h/x?id=***"}));
    }
    {
        // This failure carries no text of its own, so the message is made from its kind and names
        // the limit: 10 * 1024 * 1024 = 10485760 bytes.
        Script run{{failure(http::Failure::too_large), answer(200)}};
        EXPECT_FALSE(run.go().saved);
        EXPECT_EQ(run.lines, (std::vector<std::string>{prefix + "archive larger than 10485760 bytes for http://h/x?id=***"}));
    }
    {
        Script run{{failure(http::Failure::other, "Connection refused"), answer(200)}};
        EXPECT_FALSE(run.go().saved);
        EXPECT_EQ(run.fetches, 1);
        EXPECT_EQ(run.lines.back(), prefix + "Connection refused for http://h/x?id=***");
    }
    {
        Script run{{answer(200)}};
        // The fetch succeeds and the save throws. The download turns the exception into a log line
        // instead of passing it on, and the success line must not appear, so it can be logged only
        // after the save returns.
        run.save_fails = true;
        EXPECT_FALSE(run.go().saved);
        EXPECT_EQ(run.lines, (std::vector<std::string>{
                                 prefix + "[Errno 2] No such file or directory: '/gone/x.zip' for http://h/x?id=***"}));
    }
}
