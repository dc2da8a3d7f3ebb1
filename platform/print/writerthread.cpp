// The page thread: a queue of one page between the drawing thread and
// the writer, so that memory stays that of three pages however long the
// document.
#include "print/writerthread.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace print {
namespace {

class ThreadedWriter : public Writer {
 public:
  explicit ThreadedWriter(std::unique_ptr<Writer> inner) : inner_(std::move(inner)) {}

  ~ThreadedWriter() override { Stop(); }

  bool Begin(int fd, const Paper& paper, const std::string& title, int copies) override {
    if (!inner_->Begin(fd, paper, title, copies)) return false;
    worker_ = std::thread([this] { Work(); });
    return true;
  }

  bool Page(std::vector<PageOp>& ops) override {
    std::vector<std::vector<PageOp>> spent;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_ || failed_; });
    spent.swap(spent_);
    if (failed_ || !worker_.joinable()) return false;
    waiting_ = std::move(ops);
    changed_.notify_all();
    lock.unlock();
    // A page written goes back to the caller to be used again; any other
    // is freed here, on the thread that made it.
    ops.clear();
    if (!spent.empty()) ops.swap(spent.back());
    return true;
  }

  void SetCopies(int copies) override {
    Drain();
    inner_->SetCopies(copies);
  }

  bool End() override {
    bool ok = Drain();
    Stop();
    return ok && inner_->End();
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return waiting_ || stop_; });
      if (!waiting_) return;  // stopped with nothing left to write
      std::vector<PageOp> ops = std::move(*waiting_);
      waiting_.reset();
      busy_ = true;
      const bool skip = failed_;
      changed_.notify_all();
      lock.unlock();
      // Our copy, handed back: its blocks are freed by the thread that
      // made them, which does not then wait on the other's heap lock.
      bool ok = !skip && inner_->Page(ops);
      lock.lock();
      spent_.push_back(std::move(ops));
      busy_ = false;
      if (!ok) failed_ = true;
      changed_.notify_all();
    }
  }

  // Waits for every page handed over; false when one failed.
  bool Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return (!waiting_ && !busy_) || !worker_.joinable(); });
    return !failed_;
  }

  // Ends the thread; a page still waiting is dropped (the job was
  // discarded, or every page was written).
  void Stop() {
    if (!worker_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      waiting_.reset();
    }
    changed_.notify_all();
    worker_.join();
  }

  std::unique_ptr<Writer> inner_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::vector<PageOp>> waiting_;
  std::vector<std::vector<PageOp>> spent_;  // written, to be freed by the drawing thread
  bool busy_ = false;
  bool stop_ = false;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<Writer> WriteOnThread(std::unique_ptr<Writer> inner) {
  return std::make_unique<ThreadedWriter>(std::move(inner));
}

}  // namespace print
