/*
 * Runs HTTP requests on one worker thread with libcurl's multi interface and hands the results
 * back to the main thread. send() files the callbacks, checks the request and queues a Transfer in
 * incoming; run() starts it, drives it and puts the outcome in done; dispatchCompletions() empties
 * done and runs the callbacks. The two queues, the stop flags and the multi handle's lifetime are
 * guarded by Impl's mutex, while answers and stopped belong to the main thread. The worker shares
 * ownership of Impl, so it can outlast the client when shutdown() gives up waiting for it.
 */
#include "engine/net/RestClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/RestAnswers.h"
#include "engine/net/UrlRules.h"

namespace sp {
namespace {

// Called by the constructor and by urlAllowed(), since a URL may be checked before any client
// exists; the once flag makes the order and the number of calls irrelevant.
void globalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string urlPart(CURLU* handle, CURLUPart part) {
    char* value = nullptr;
    // A part the URL lacks makes libcurl return an error code, which becomes an empty string here;
    // callers cannot tell an absent part from an empty one.
    if (curl_url_get(handle, part, &value, 0) != CURLUE_OK || value == nullptr) return std::string();
    std::string out(value);
    curl_free(value);
    return out;
}

bool base64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Whether text holds a PEM certificate block: the markers, and between them base64 text of a DER
// SEQUENCE (whose first byte, 0x30, encodes as "M").
bool holdsPemCertificate(const std::string& text) {
    constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
    constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    std::size_t from = 0;
    for (;;) {
        const std::size_t begin = text.find(kBegin, from);
        if (begin == std::string::npos) return false;
        const std::size_t bodyStart = begin + kBegin.size();
        const std::size_t end = text.find(kEnd, bodyStart);
        if (end == std::string::npos) return false;
        std::string body;
        bool clean = true;
        for (std::size_t i = bodyStart; i < end && clean; ++i) {
            const char c = text[i];
            if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
            if (!base64Char(c)) clean = false;
            body += c;
        }
        // Base64 text comes in groups of four characters, so any other length means a cut or
        // damaged block. The first six bits of 0x30 are 001100, which is 12, the letter M.
        if (clean && body.size() >= 16 && body.size() % 4 == 0 && body[0] == 'M') return true;
        // A block that fails the test does not end the search: it goes on behind that block's end
        // marker, so one good certificate anywhere in the text is enough.
        from = end + kEnd.size();
    }
}

const char* fileKindText(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

// ----- One transfer, owned by the worker while it runs -----

struct Transfer {
    std::uint64_t id = 0;
    HttpRequest request;
    std::size_t maxBody = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    // Counts the bytes that arrived even when readBody is false and body stays empty, so the size
    // limit holds for dropped bodies too.
    std::size_t received = 0;
    bool tooLarge = false;
    // libcurl writes here through a raw pointer set in setUp(), as it does with the Transfer
    // itself, so a Transfer must stay at one address while its handle lives; it is therefore
    // passed around by unique_ptr.
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        // The handle goes first because it still refers to the header list, which libcurl does not
        // copy.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    static std::size_t write(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // Written as a subtraction so that it cannot overflow: received never exceeds maxBody.
        // With a limit of 100 and 90 bytes received, a chunk of 10 is taken and one of 11 ends the
        // transfer.
        if (n > self->maxBody - self->received) {
            self->tooLarge = true;
            return 0;  // ends the transfer with a write error
        }
        self->received += n;
        if (self->request.readBody) self->body.append(data, n);
        return n;
    }
};

// A finished transfer, handed from the worker to the main thread.
using Completion = RestClient::Answer;

struct RestClient::Impl {
    RestClientOptions options;
    std::string caPem;    // the CA file's text, read once
    std::string caError;  // why the CA file cannot be used ("" when it can, or none is set)
    std::thread worker;

    // Shared with the worker.
    std::mutex mutex;
    std::condition_variable finished;  // signalled when done gains an entry
    std::condition_variable ended;     // signalled when the worker has ended
    CURLM* multi = nullptr;            // cleaned up by the worker as it ends (then null)
    std::deque<std::unique_ptr<Transfer>> incoming;
    std::vector<Completion> done;
    bool stopping = false;
    bool workerDone = false;

    // Main thread only.
    RestAnswers answers;
    // The main thread's own mark that shutdown() has run, read without the lock; stopping is the
    // one the worker looks at.
    bool stopped = false;

    // Reports a request that never became a running transfer. Both threads use it: send() for a
    // refused request, run() for one that cannot be started. The callbacks still wait for the next
    // dispatch.
    void fail(std::uint64_t id, std::string message, std::string trace) {
        Completion c;
        c.request = id;
        c.error.message = std::move(message);
        c.error.stackTrace = std::move(trace);
        {
            std::lock_guard lock(mutex);
            done.push_back(std::move(c));
        }
        finished.notify_all();
    }

    // Runs on the worker, outside the lock. On false the Transfer is not in the multi handle, and
    // its destructor frees whatever was made.
    bool setUp(Transfer& t) {
        t.easy = curl_easy_init();
        if (!t.easy) return false;
        CURL* e = t.easy;
        // Never yields 0, which libcurl would take as its default connect timeout or as no overall
        // limit. So 2.5 seconds gives 2500, while 0 or a negative value gives 1 millisecond.
        const auto ms = [](double seconds) { return static_cast<long>(std::max(0.001, seconds) * 1000.0); };
        curl_easy_setopt(e, CURLOPT_URL, t.request.url.c_str());
        // Keeps libcurl from using signals for its timeouts, which would hit the whole process and
        // not just this thread.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Removing a transfer whose host-name lookup hangs leaves the resolver's thread to end by
        // itself instead of waiting for it: quitting never waits for DNS.
        curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are not followed, because only the request's own URL went through
        // urlAllowed(). A 302 therefore ends in finish() as a failure with status 302.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        // The blob is not copied, so caPem must stay unchanged while any handle lives; Impl holds
        // it and the worker holds Impl. A file that failed to load never gets this far, as send()
        // refuses every request while caError is set.
        if (!options.caFile.empty()) {
            // The file was read once, when the client was made; it is never opened again here.
            curl_blob blob{caPem.data(), caPem.size(), CURL_BLOB_NOCOPY};
            curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        }
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms(options.connectTimeoutSeconds));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms(options.timeoutSeconds));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);

        // A proxy from the environment never sees loopback traffic.
        CURLU* parsed = curl_url();
        if (curl_url_set(parsed, CURLUPART_URL, t.request.url.c_str(), 0) == CURLUE_OK &&
            UrlRules::loopbackHost(urlPart(parsed, CURLUPART_HOST)))
            curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
        curl_url_cleanup(parsed);

        if (!t.request.contentType.empty())
            t.headers = curl_slist_append(t.headers, ("Content-Type: " + t.request.contentType).c_str());
        // A header name with nothing after the colon removes that header, so libcurl does not
        // announce a larger POST with "Expect: 100-continue" and wait for the server's go-ahead.
        t.headers = curl_slist_append(t.headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);

        if (t.request.method == HttpRequest::Method::Post) {
            // Keys and values are escaped separately, so the joining signs stay unambiguous: the
            // fields a = "x y" and b = "1&2" become a=x%20y&b=1%262.
            std::string form;
            for (const auto& [key, value] : t.request.formFields) {
                if (!form.empty()) form += '&';
                char* k = curl_easy_escape(e, key.data(), static_cast<int>(key.size()));
                char* v = curl_easy_escape(e, value.data(), static_cast<int>(value.size()));
                form += k ? k : "";
                form += '=';
                form += v ? v : "";
                curl_free(k);
                curl_free(v);
            }
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // The size has to be set before the copy, since libcurl uses it to know how much to
            // copy. The copy itself is needed because form ends with this block.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, form.c_str());
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        return true;
    }

    // Turns a transfer's end into an answer: success needs both a clean libcurl result and a
    // status from 200 to 299. The status is recorded first, so a transfer that breaks off after
    // the headers still reports it; without any response it stays 0.
    Completion finish(Transfer& t, CURLcode result) {
        Completion c;
        c.request = t.id;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        c.error.status = status;
        const std::string where = "  at RestClient transfer " + UrlRules::describe(t.request);
        if (result != CURLE_OK) {
            // Asked first because libcurl knows this case only as a write error, which would hide
            // the real reason.
            if (t.tooLarge) {
                c.error.message = "the response body is larger than " + std::to_string(t.maxBody) + " bytes";
            } else {
                c.error.message = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(result));
            }
            c.error.stackTrace = where + "\n  at libcurl: error " + std::to_string(static_cast<int>(result)) + " (" +
                                 curl_easy_strerror(result) + ")";
        } else if (status < 200 || status > 299) {
            c.error.message = "HTTP status " + std::to_string(status);
            c.error.stackTrace = where + "\n  at the server's answer: status " + std::to_string(status);
        } else {
            c.ok = true;
            c.body = std::move(t.body);
        }
        return c;
    }

    // The worker's loop: take over the queued requests, start them, let libcurl move data, collect
    // what has ended, then sleep until there is something to do. The active map is local to this
    // thread and needs no lock.
    void run() {
        std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> fresh;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                fresh.swap(incoming);
            }
            for (auto& t : fresh) {
                if (!setUp(*t) || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
                    fail(t->id, "the transfer cannot be started", "  at RestClient transfer " + UrlRules::describe(t->request));
                    continue;
                }
                // The key is read before the pointer is moved into the map, since t is null
                // afterwards.
                CURL* key = t->easy;
                active.emplace(key, std::move(t));
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                // Handle and result are copied out first: the message belongs to libcurl and is no
                // longer valid once the handle is removed.
                CURL* easy = msg->easy_handle;
                const CURLcode result = msg->data.result;
                auto it = active.find(easy);
                if (it == active.end()) continue;
                curl_multi_remove_handle(multi, easy);
                // Must come before the erase, which destroys the Transfer and with it the handle
                // and body that finish() reads.
                Completion c = finish(*it->second, result);
                active.erase(it);
                {
                    std::lock_guard lock(mutex);
                    done.push_back(std::move(c));
                }
                finished.notify_all();
            }
            // Sleeps for at most a second, less when a socket stirs or a wakeup comes. A wakeup
            // sent before the poll begins is remembered, so a request queued just after the swap
            // above is not left waiting.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Quit with transfers in flight: end them now, report nothing.
        for (auto& [easy, t] : active) curl_multi_remove_handle(multi, easy);
        active.clear();
        std::lock_guard lock(mutex);
        // Done under the lock, so that wake() and shutdown() find either a usable multi handle or
        // null, never one being freed.
        curl_multi_cleanup(multi);
        multi = nullptr;
        workerDone = true;
        ended.notify_all();
    }

    // Wakes the worker from its poll (nothing to wake once it has ended).
    void wake() {
        std::lock_guard lock(mutex);
        if (multi) curl_multi_wakeup(multi);
    }
};

RestClient::RestClient(RestClientOptions options) : options_(std::move(options)), impl_(std::make_shared<Impl>()) {
    globalInitOnce();
    impl_->options = options_;
    // An unusable CA file does not make construction fail. The reason stays in caError, and each
    // later send() answers with it through the failure callback.
    if (!options_.caFile.empty() && !loadCaFile(options_.caFile, impl_->caPem, &impl_->caError)) {
        impl_->caError = "the CA file " + options_.caFile + " cannot be used: " + impl_->caError;
        Log::error("rest: " + impl_->caError + "; every request fails");
    }
    impl_->multi = curl_multi_init();
    // The thread holds its own shared pointer to Impl and not to the client, which may be gone
    // first. The multi handle is made beforehand because run() uses it at once.
    impl_->worker = std::thread([impl = impl_] { impl->run(); });
}

RestClient::~RestClient() { shutdown(); }

void RestClient::shutdown() {
    // Makes a second call harmless, such as the destructor's after an explicit shutdown.
    if (impl_->stopped) return;
    impl_->stopped = true;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        impl_->incoming.clear();
        impl_->done.clear();
        // Calls libcurl directly because wake() would lock the mutex already held here.
        if (impl_->multi) curl_multi_wakeup(impl_->multi);
    }
    // The worker only removes its transfers (which waits for nothing) and ends. Should libcurl still
    // hold it after a short grace, it is left to end by itself: it owns what it uses (impl_).
    bool ended = false;
    {
        std::unique_lock lock(impl_->mutex);
        // The predicate also covers a worker that ended before the wait began, whose notification
        // would otherwise be missed.
        ended = impl_->ended.wait_for(lock, std::chrono::milliseconds(500), [this] { return impl_->workerDone; });
    }
    if (impl_->worker.joinable()) {
        if (ended) impl_->worker.join();
        else impl_->worker.detach();
    }
    // Requests still waiting get neither callback. A send() after this point is still filed and
    // answered with a refusal at the next dispatch.
    impl_->answers.clear();
}

// Can still be false after shutdown() has returned, when the worker was detached, and turn true
// later.
bool RestClient::workerEnded() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->workerDone;
}

// Changes pem only on success; on refusal it returns false and puts the reason in why, which may
// be null.
bool RestClient::loadCaFile(const std::string& path, std::string& pem, std::string* why) {
    const auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (path.empty()) return refuse("no file is named");
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; fstat then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return refuse("it does not exist");
        return refuse(std::string("it cannot be opened (") + std::strerror(errno) + ")");
    }
    // Closes the descriptor on every return below, the refusals included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Examines the open descriptor and not the path, so the file checked is the one read even if
    // the path is replaced in between.
    if (::fstat(fd, &st) != 0) return refuse(std::string("it cannot be examined (") + std::strerror(errno) + ")");
    if (!S_ISREG(st.st_mode)) return refuse(std::string("it is ") + fileKindText(st.st_mode) + ", not a regular file");
    if (static_cast<std::size_t>(st.st_size) > kMaxCaFileBytes)
        return refuse("it is larger than " + std::to_string(kMaxCaFileBytes) + " bytes");
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(std::string("it cannot be read (") + std::strerror(errno) + ")");
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked again while reading, because the file may have grown since fstat reported its
        // size.
        if (text.size() > kMaxCaFileBytes)
            return refuse("it is larger than " + std::to_string(kMaxCaFileBytes) + " bytes");
    }
    if (!holdsPemCertificate(text)) return refuse("it holds no PEM certificate");
    pem = std::move(text);
    return true;
}

// Splits the URL with libcurl's own parser, so the check sees the same host the transfer will use.
// With no flags set, an address without a scheme does not parse and is refused.
bool RestClient::urlAllowed(const std::string& url, std::string* why) {
    globalInitOnce();
    const auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    CURLU* parsed = curl_url();
    if (!parsed) return refuse("the URL cannot be parsed");
    const bool valid = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    const std::string scheme = valid ? UrlRules::lower(urlPart(parsed, CURLUPART_SCHEME)) : std::string();
    const std::string host = valid ? urlPart(parsed, CURLUPART_HOST) : std::string();
    const bool credentials = valid && (!urlPart(parsed, CURLUPART_USER).empty() ||
                                       !urlPart(parsed, CURLUPART_PASSWORD).empty());
    curl_url_cleanup(parsed);
    if (!valid || host.empty()) return refuse("the URL is not a full http(s) address with a host");
    if (credentials) return refuse("user credentials in the URL are refused");
    // Scheme and host are judged together by UrlRules, which also fills in why when it refuses.
    return UrlRules::schemeAllowed(scheme, host, why);
}

// Never runs a callback itself: a refused request also gets its failure through
// dispatchCompletions(), so callers see one order of events in every case.
void RestClient::send(HttpRequest request, Success onSuccess, Failure onFailure) {
    const std::uint64_t id = impl_->answers.add(request, std::move(onSuccess), std::move(onFailure));
    if (impl_->answers.replaying()) return;  // a replay: the recorded answer comes at its frame
    if (auto why = RestAnswers::refusal(request, impl_->stopped, impl_->caError)) {
        // The description is taken while request is still whole; further down it is moved into the
        // Transfer.
        impl_->fail(id, std::move(*why), "  at RestClient.send " + UrlRules::describe(request));
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->maxBody = options_.maxBodyBytes;
    t->request = std::move(request);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->incoming.push_back(std::move(t));
    }
    impl_->wake();
}

int RestClient::dispatchCompletions() {
    // The swap keeps the lock short and releases it before any callback runs, so a callback can
    // call send(), which takes the same mutex. While a replay source is set this lambda is not
    // called and done stays as it is.
    return impl_->answers.dispatch([this] {
        std::vector<Completion> finished;
        std::lock_guard lock(impl_->mutex);
        finished.swap(impl_->done);
        return finished;
    });
}

void RestClient::setAnswerTap(std::function<void(const Answer&)> tap) { impl_->answers.setTap(std::move(tap)); }

void RestClient::setAnswerSource(std::function<std::vector<Answer>()> source) {
    impl_->answers.setSource(std::move(source));
}

std::size_t RestClient::pending() const { return impl_->answers.pending(); }

// Only waits; the answers stay in done for dispatchCompletions(). Returns true at once when one is
// already there, and false when the time runs out.
bool RestClient::waitForFinished(double seconds) {
    std::unique_lock lock(impl_->mutex);
    return impl_->finished.wait_for(lock, std::chrono::duration<double>(seconds),
                                    [this] { return !impl_->done.empty(); });
}

}  // namespace sp
