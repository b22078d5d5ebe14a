/*
 * Fetches one subtitle archive through callbacks, trying again when the service answers with an
 * error page or a busy status. Each pass reads the language, fetches, then sorts the answer: pause
 * and repeat, save and return, or stop. Thrown errors end the loop too, and every ending except a
 * completed save returns a default Outcome.
 */
#include "core/online/subtitles.h"

#include <exception>
#include <stdexcept>

namespace kiv::online::subtitles {

// A link shorter than four characters gives a shorter substr and simply compares unequal.
bool usable_link(std::string_view link) { return link.substr(0, 4) == "http"; }

Outcome download(const std::string& prefix, const std::string& shown_link, const Steps& steps) {
    const std::string of_attempts = "/" + std::to_string(kMaxAttempts);
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const std::string numbered = std::to_string(attempt);
        try {
            // Read before the fetch, so an entry without a language throws before a request is
            // made.
            const std::string language = steps.language();
            const http::Response r = steps.fetch();
            if (r.failure == http::Failure::timeout) {
                steps.log(prefix + " - Timeout (attempt " + numbered + "/" + std::to_string(kMaxAttemptsTimeout) + ")");
                // The limit compares the overall attempt number: a 503 followed by a time-out also
                // stops, at attempt 2.
                if (attempt >= kMaxAttemptsTimeout) break;
                steps.pause();
                continue;
            }
            if (r.failure == http::Failure::too_large)
                throw std::runtime_error("archive larger than " + std::to_string(kMaxArchiveSize) + " bytes");
            if (!r.ok()) throw std::runtime_error(r.error);
            // Tested before the status, or an error page sent with 200 would be saved as the
            // archive.
            if (r.body.find(kErrorPageMarker) != std::string::npos) {
                steps.log(prefix + " - Info: attempt " + numbered + of_attempts + ": error page");
                steps.pause();
                continue;
            }
            if (r.status == 502 || r.status == 503 || r.status == 504) {
                steps.log(prefix + " - Info: attempt " + numbered + of_attempts + ": server error " +
                          std::to_string(r.status));
                steps.pause();
                continue;
            }
            if (r.status == 200) {
                steps.save(r.body);
                steps.log(prefix + " - Info: Subtitle file successfully downloaded.");
                return {true, language};
            }
            steps.log(prefix + " - Status: " + std::to_string(r.status) + " - " + r.reason);
            break;
        } catch (const std::exception& e) {
            steps.log(prefix + " - Error: Unexpected exception occurred - " + e.what() + " for " + shown_link);
            break;
        }
    }
    return {};
}

}  // namespace kiv::online::subtitles
