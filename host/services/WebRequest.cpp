/*
 * Runs each accepted download on its own thread through libcurl and leaves the result for a
 * polling caller. Get makes a shared request and either finishes it at once with an error or
 * starts a thread in Run, from which curl calls back to append bytes and to look for cancellation.
 * Both paths end in Finish, which fills in the result before setting done_, so a reader that has
 * seen IsDone() return true needs no lock. A shared list keeps each started request with its
 * thread until a later Get, CancelAll or program exit joins it.
 */
#include "host/services/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <thread>
#include <vector>

namespace host {

namespace {

// The threads of running requests, joined at exit so no download outlives the
// objects it writes into.
struct RequestThreads {
  std::mutex mutex;
  std::vector<std::pair<std::shared_ptr<WebRequest>, std::thread>> running;
  int started = 0;

  // Get obtains this object before it starts a thread, so curl's global set-up comes before any
  // transfer.
  RequestThreads() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~RequestThreads() { JoinAll(); }

  void JoinAll() {
    std::vector<std::pair<std::shared_ptr<WebRequest>, std::thread>> all;
    {
      std::lock_guard lock(mutex);
      // Taking the list out under the lock lets the joins below run without holding it.
      all.swap(running);
    }
    // All are cancelled before the first join, so they wind down together instead of one after
    // another.
    for (auto& [request, thread] : all) request->Cancel();
    for (auto& [request, thread] : all) {
      if (thread.joinable()) thread.join();
    }
  }

  // Joins the threads of requests that have finished, so the list stays short.
  void Reap() {
    std::vector<std::thread> finished;
    {
      std::lock_guard lock(mutex);
      for (auto it = running.begin(); it != running.end();) {
        if (it->first->IsDone()) {
          finished.push_back(std::move(it->second));
          it = running.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& thread : finished) {
      if (thread.joinable()) thread.join();
    }
  }
};

RequestThreads& Threads() {
  static RequestThreads threads;
  return threads;
}

}  // namespace

struct WebRequestRunner {
  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<WebRequest*>(user);
    const size_t bytes = size * count;
    // Counts bytes as they arrive, so the limit holds even when the server announces no length.
    // With a limit of 10 and 8 bytes held, a chunk of 2 is kept and a chunk of 3 fails.
    if (request->body_.size() + bytes > request->limits_.maxBytes) {
      request->error_ = "larger than " + std::to_string(request->limits_.maxBytes) + " bytes";
      return 0;  // makes curl stop with a write error
    }
    request->body_.append(data, bytes);
    return bytes;
  }

  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* request = static_cast<WebRequest*>(user);
    // A nonzero result makes curl abort the transfer.
    return request->cancel_.load(std::memory_order_relaxed) ? 1 : 0;
  }
};

WebRequest::WebRequest(std::string url, WebRequestLimits limits) : url_(std::move(url)), limits_(limits) {}

WebRequest::~WebRequest() = default;

bool WebRequest::AcceptedAddress(const std::string& url) {
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  size_t rest = 0;
  if (lower.rfind("http://", 0) == 0) rest = 7;
  else if (lower.rfind("https://", 0) == 0) rest = 8;
  else return false;
  if (url.size() <= rest) return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;  // no spaces or control characters
  }
  return url[rest] != '/';
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, WebRequestLimits limits) {
  auto request = std::make_shared<WebRequest>(std::move(url), limits);
  RequestThreads& threads = Threads();
  threads.Reap();
  {
    std::lock_guard lock(threads.mutex);
    // Counted before the address check, so refused requests are included.
    ++threads.started;
  }
  if (!AcceptedAddress(request->url_)) {
    request->Finish(0, "only http and https addresses are downloaded");
    return request;
  }
  // The lambda holds its own reference, so the request outlives Run even if the caller drops it.
  std::thread thread([request] { request->Run(); });
  std::lock_guard lock(threads.mutex);
  threads.running.emplace_back(request, std::move(thread));
  return request;
}

void WebRequest::Run() {
  CURL* curl = curl_easy_init();
  if (!curl) {
    Finish(0, "the download library could not start");
    return;
  }
  char message[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  // Keeps curl from using signals for time-outs, which is unsafe with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits_.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
  // A status of 400 or above becomes a failure, so a 404 page never arrives as a body.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WebRequestRunner::Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  // Curl calls the progress function only with this set to 0, and Cancel depends on that call.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WebRequestRunner::Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "solvane/0.1");

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);

  // The order decides the reason: a finished download stays a success despite a late Cancel, and
  // the size message from Write comes before curl's general write error.
  if (code == CURLE_OK) {
    Finish(status, "");
  } else if (cancel_.load(std::memory_order_relaxed)) {
    Finish(status, "cancelled");
  } else if (!error_.empty()) {
    Finish(status, error_);  // set by the size check
  } else if (code == CURLE_FILESIZE_EXCEEDED) {
    Finish(status, "larger than " + std::to_string(limits_.maxBytes) + " bytes");
  } else {
    Finish(status, message[0] ? std::string(message) : std::string(curl_easy_strerror(code)));
  }
}

void WebRequest::Finish(long status, std::string error) {
  status_ = status;
  error_ = std::move(error);
  ok_ = error_.empty();
  if (!ok_) body_.clear();
  // Must stay last: the release store pairs with the acquire load in IsDone and publishes the
  // fields above.
  done_.store(true, std::memory_order_release);
}

bool WebRequest::ok() const { return IsDone() && ok_; }
long WebRequest::status() const { return status_; }
const std::string& WebRequest::body() const { return body_; }
const std::string& WebRequest::error() const { return error_; }

void WebRequest::CancelAll() { Threads().JoinAll(); }

int WebRequest::StartedCount() {
  RequestThreads& threads = Threads();
  std::lock_guard lock(threads.mutex);
  return threads.started;
}

}  // namespace host
