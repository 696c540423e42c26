// libcurl easy-interface GET.
#include "stations/HttpClient.h"

#include "core/Format.h"
#include "stations/PortalRequest.h"

#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <exception>
#include <memory>

namespace quorlen {

namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
    const HttpClient::Sink* sink = nullptr;
    bool sinkDone = false;      // the sink wanted no more
    std::exception_ptr failure; // thrown by the sink
    long status = -1;           // known at the first piece
    std::string errorHead;      // the start of an error answer, for the message
    const HttpClient::ProgressFn* progress = nullptr;
    std::atomic<bool>* cancelled = nullptr;
    bool stoppedByUs = false;
    // The read limit is the longest wait for the next byte, measured here because the
    // library's low-speed check averages over a window and lets a stall pass.
    long readTimeoutSeconds = 0;
    bool timedOut = false;
    // The overall limit is kept here too: the library's own gives the same error as its
    // low-speed limit, and the message should say which one ended the request.
    Clock::time_point deadline = Clock::time_point::max();
    bool overTime = false;
    CURL* handle = nullptr;
    bool connected = false; // the wait for data counts from the connection on
    curl_off_t lastCount = 0;
    Clock::time_point lastData = Clock::now();
};

// Nothing may be thrown through the library: a failure of the sink is kept and the
// transfer ended by taking fewer bytes than offered.
std::size_t onData(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * n;
    if (t->status < 0) curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &t->status);
    if (t->status >= 400) {
        if (t->errorHead.size() < 4096)
            t->errorHead.append(data, std::min<std::size_t>(bytes, 4096));
        return bytes;
    }
    try {
        if (!(*t->sink)(std::string_view(data, bytes))) {
            t->sinkDone = true;
            return 0;
        }
    } catch (...) {
        t->failure = std::current_exception();
        return 0;
    }
    return bytes;
}

int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    auto now = Clock::now();
    if (!t->connected) {
        curl_off_t connectTime = 0;
        long requestBytes = 0;
        curl_easy_getinfo(t->handle, CURLINFO_CONNECT_TIME_T, &connectTime);
        curl_easy_getinfo(t->handle, CURLINFO_REQUEST_SIZE, &requestBytes);
        t->connected = connectTime > 0 || requestBytes > 0;
        t->lastData = now;
    }
    if (dlNow != t->lastCount) {
        t->lastCount = dlNow;
        t->lastData = now;
    } else if (now - t->lastData > std::chrono::seconds(t->readTimeoutSeconds)) {
        t->timedOut = true;
        return 1;
    }
    if (now >= t->deadline) {
        t->overTime = true;
        return 1;
    }
    bool go = !*t->cancelled;
    if (go && *t->progress)
        go = (*t->progress)(std::uint64_t(dlNow), std::uint64_t(dlTotal > 0 ? dlTotal : 0));
    if (!go) t->stoppedByUs = true;
    return go ? 0 : 1;
}

long positive(const std::string& text) {
    auto v = parseInt(text);
    return v && *v > 0 ? long(*v) : 0;
}

std::string firstLine(const std::string& body) {
    std::string s = body.substr(0, body.find_first_of("\r\n"));
    if (s.size() > 200) s = s.substr(0, 200) + "...";
    return s;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

} // namespace

HttpOptions httpOptionsFrom(const PortalOptions& o) {
    HttpOptions h;
    if (o.useProxy && !o.proxyAddress.empty()) {
        h.proxyHost = o.proxyAddress;
        h.proxyPort = positive(o.proxyPort);
    }
    if (o.setTimeout) {
        h.connectTimeoutSeconds = positive(o.connectTimeout);
        h.readTimeoutSeconds = positive(o.readTimeout);
    }
    h.requestTimeLimitSeconds = o.requestTimeLimit;
    h.lowSpeedSeconds = o.lowSpeedTime;
    return h;
}

std::string HttpClient::get(const std::string& url, const std::string& userAgent,
                            const ProgressFn& progress) {
    std::string body;
    get(url, userAgent, progress, [&](std::string_view piece) {
        if (body.size() + piece.size() > MaxWholeBodyBytes)
            throw HttpError("Cannot get " + shownUrl(url) + ": the answer is longer than " +
                            std::to_string(MaxWholeBodyBytes >> 20) + " MB");
        body.append(piece);
        return true;
    });
    return body;
}

void HttpClient::get(const std::string& url, const std::string& userAgent,
                     const ProgressFn& progress, const Sink& sink) {
    cancelled_ = false;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) throw HttpError("The HTTP library could not be started");
    CURL* c = curl.get();
    Transfer t;
    t.sink = &sink;
    t.progress = &progress;
    t.handle = c;
    t.cancelled = &cancelled_;
    char error[CURL_ERROR_SIZE] = "";

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    if (!userAgent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent.c_str());
    // An explicit empty proxy also keeps proxies named in the environment out.
    curl_easy_setopt(c, CURLOPT_PROXY, options_.proxyHost.c_str());
    if (!options_.proxyHost.empty() && options_.proxyPort > 0)
        curl_easy_setopt(c, CURLOPT_PROXYPORT, options_.proxyPort);
    if (options_.connectTimeoutSeconds > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
    t.readTimeoutSeconds =
        options_.readTimeoutSeconds > 0 ? options_.readTimeoutSeconds : StallLimitSeconds;
    // A portal that sends its headers and then nothing, or one byte now and then, would hold
    // an unattended run for ever without these and the deadline.
    t.deadline = Clock::now() + std::chrono::seconds(options_.requestTimeLimitSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, LowSpeedBytesPerSecond);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options_.lowSpeedSeconds);

    CURLcode rc = curl_easy_perform(c);
    if (t.failure) std::rethrow_exception(t.failure);
    if (rc == CURLE_WRITE_ERROR && t.sinkDone) return;
    if (rc == CURLE_ABORTED_BY_CALLBACK && t.stoppedByUs) throw HttpCancelled();
    if (rc == CURLE_ABORTED_BY_CALLBACK && t.timedOut)
        throw HttpError("Cannot get " + shownUrl(url) + ": no data came for " +
                        std::to_string(t.readTimeoutSeconds) + " s (read timeout)");
    if (rc == CURLE_ABORTED_BY_CALLBACK && t.overTime)
        throw HttpError("Cannot get " + shownUrl(url) + ": the request took longer than " +
                        std::to_string(options_.requestTimeLimitSeconds) + " s (requestTimeLimit)");
    if (rc == CURLE_OPERATION_TIMEDOUT && t.connected)
        throw HttpError("Cannot get " + shownUrl(url) + ": less than " +
                        std::to_string(LowSpeedBytesPerSecond) + " byte/s came for " +
                        std::to_string(options_.lowSpeedSeconds) + " s (lowSpeedTime)");
    if (rc != CURLE_OK) {
        std::string reason = error[0] ? error : curl_easy_strerror(rc);
        throw HttpError("Cannot get " + shownUrl(url) + ": " + reason);
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) {
        std::string line = firstLine(t.errorHead);
        throw HttpError("The data portal answered HTTP " + std::to_string(status) +
                            (line.empty() ? std::string() : ": " + line),
                        status);
    }
}

} // namespace quorlen
