// Plain HTTP GET for the data portal through libcurl: the answer is read whole (up to a
// bound) or handed on piece by piece as it arrives, the proxy
// and time limits of the portal options apply when switched on, progress is reported and a
// running request can be cancelled. URLs in error texts have their passwords masked.
#pragma once

#include "stations/PortalOptions.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorlen {

class HttpError : public std::runtime_error {
  public:
    explicit HttpError(const std::string& what, long status = 0)
        : std::runtime_error(what), status_(status) {}
    long status() const { return status_; } // HTTP status, 0 when no answer came
  private:
    long status_;
};

class HttpCancelled : public HttpError {
  public:
    HttpCancelled() : HttpError("The request was cancelled") {}
};

// Without a read limit a request still ends when nothing at all arrives for this long, so
// that an unattended run cannot hang on a portal that accepted the connection and went
// silent.
inline constexpr long StallLimitSeconds = 900;

// A request fails when fewer bytes than this arrive each second for its low-speed time.
inline constexpr long LowSpeedBytesPerSecond = 1;

// The longest answer get() keeps in memory; longer ones are what streamed answers are for.
inline constexpr std::uint64_t MaxWholeBodyBytes = std::uint64_t(64) << 20;

struct HttpOptions {
    std::string proxyHost; // empty: no proxy (also none from the environment)
    long proxyPort = 0;
    long connectTimeoutSeconds = 0; // 0: the library's default
    long readTimeoutSeconds = 0;    // longest wait for the next byte; 0: StallLimitSeconds
    long requestTimeLimitSeconds = DefaultRequestTimeLimitSeconds;
    long lowSpeedSeconds = DefaultLowSpeedSeconds;
};

// Proxy when "Use proxy" is on and an address is given; connect and read limits when "Set
// timeout" is on and the texts are positive numbers; the overall and low-speed limits
// always.
HttpOptions httpOptionsFrom(const PortalOptions& o);

class HttpClient {
  public:
    // Bytes received so far and expected in all (0 when unknown); false cancels. Called
    // from the start and about once a second while nothing arrives, so that a false ends a
    // stalled transfer as well.
    using ProgressFn = std::function<bool(std::uint64_t received, std::uint64_t total)>;

    explicit HttpClient(HttpOptions options = {}) : options_(std::move(options)) {}

    // The body of a GET of `url` (http or https only). Sends `userAgent` when not empty; no
    // other header is set. A status of 400 or more throws HttpError with the status and the
    // answer's first line; no answer, or one that outlasts the overall or low-speed limit,
    // throws HttpError with the reason; cancel() or a false from `progress` throws
    // HttpCancelled.
    std::string get(const std::string& url, const std::string& userAgent = {},
                    const ProgressFn& progress = {});
    // The body as it arrives, piece by piece, to `sink`; a false from `sink` ends the
    // transfer early without an error. Failures as get(); an exception thrown by `sink` ends
    // the transfer and comes out of here.
    using Sink = std::function<bool(std::string_view piece)>;
    void get(const std::string& url, const std::string& userAgent, const ProgressFn& progress,
             const Sink& sink);
    // May be called from any thread while get() runs; the next get() starts afresh.
    void cancel() { cancelled_ = true; }

  private:
    HttpOptions options_;
    std::atomic<bool> cancelled_{false};
};

} // namespace quorlen
