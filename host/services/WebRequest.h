#pragma once
// Downloads over http and https that never stall the frame loop: each request
// runs on a background thread and is polled from the main thread, so a routine
// can simply `co_await *request` (it is done when IsDone() turns true).
//
//   auto request = host::WebRequest::Get("http://127.0.0.1:8000/feed.txt");
//   co_await *request;
//   if (request->ok()) Use(request->body());
//
// Every request has a connect time-out, a total time-out, a size limit and a
// bounded number of redirects, and only http and https are accepted (for the
// first address and for every redirect). A failed request reports why in
// error(); it never throws and never logs on its own.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace host {

struct WebRequestLimits {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 20000;
  std::size_t maxBytes = 1u << 20;  // larger answers fail with "larger than N bytes"
  long maxRedirects = 3;
};

class WebRequest {
 public:
  // Starts the download at once. An address that is not http or https fails
  // immediately (done, with the reason).
  static std::shared_ptr<WebRequest> Get(std::string url, WebRequestLimits limits = {});

  // True once the request has finished, whether it succeeded or failed.
  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // The following are meaningful once IsDone() is true.
  bool ok() const;
  long status() const;               // HTTP status, 0 when no answer came
  const std::string& body() const;   // the bytes received
  const std::string& error() const;  // why it failed, empty when ok()
  const std::string& url() const { return url_; }

  // Asks a running request to stop; it ends soon after as failed ("cancelled").
  void Cancel() { cancel_.store(true, std::memory_order_relaxed); }

  // True for addresses this service accepts: http:// or https:// followed by a host.
  static bool AcceptedAddress(const std::string& url);

  // Cancels every running request and waits for their threads (at exit, and in tests).
  static void CancelAll();
  // Number of requests started since start-up (for tests of request order).
  static int StartedCount();

  WebRequest(std::string url, WebRequestLimits limits);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

 private:
  void Run();
  void Finish(long status, std::string error);

  std::string url_;
  WebRequestLimits limits_;
  std::string body_;
  std::string error_;
  long status_ = 0;
  bool ok_ = false;
  std::atomic<bool> done_{false};
  std::atomic<bool> cancel_{false};

  friend struct WebRequestRunner;
};

}  // namespace host
