#include "RowLoader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <utility>

#include "ReadProgress.h"
#include "ReadScoreFile.h"
#include "ScoreReadError.h"

namespace tindral {

namespace {

// Thrown through the reading of a file once the loader is cancelled.
struct LoadingCancelled {};

bool AsKnown(const RowLoader::Job& job) { return job.known && StampOf(job.fileName) == job.known; }

}  // namespace

// Tells the loader's progress how far the reading of one file is, and ends it once cancelled.
// The loader's thread.
class RowLoader::FileProgress : public ReadProgress {
 public:
  FileProgress(RowLoader& loader) : loader_(loader), base_(loader.doneUnits_.load()) {}
  void FileRead(std::size_t bytes) override {
    read_ = bytes;
    Tell();
  }
  void TextRead(std::size_t bytes) override {
    walked_ = bytes;
    Tell();
  }
  // The file done: it counts in full whatever the reports came to.
  void Done(std::size_t bytes) {
    read_ = walked_ = bytes;
    Tell();
  }

 private:
  void Tell() {
    if (loader_.Cancelled()) throw LoadingCancelled{};
    loader_.doneUnits_.store(base_ + read_ + kWalkWeight * walked_);
  }
  RowLoader& loader_;
  std::uint64_t base_;
  std::uint64_t read_ = 0, walked_ = 0;
};

RowLoader::RowLoader(std::vector<Job> jobs) {
  std::uint64_t bytes = 0;
  for (Job& job : jobs) {
    if (AsKnown(job)) continue;
    job.known.reset();  // changed: read
    if (const auto stamp = StampOf(job.fileName)) bytes += static_cast<std::uint64_t>(stamp->size);
  }
  totalUnits_ = std::max<std::uint64_t>(1, bytes * (1 + kWalkWeight));
  result_ = std::async(std::launch::async, &RowLoader::Run, this, std::move(jobs));
}

RowLoader::~RowLoader() {
  Cancel();
  if (result_.valid()) result_.wait();
}

double RowLoader::Progress() const {
  return std::min(1.0, static_cast<double>(doneUnits_.load()) / static_cast<double>(totalUnits_));
}

bool RowLoader::Done() const {
  using namespace std::chrono_literals;
  return !result_.valid() || result_.wait_for(0s) == std::future_status::ready;
}

std::vector<RowLoad> RowLoader::Take() {
  if (!result_.valid()) return {};
  std::vector<RowLoad> loads = result_.get();
  if (Cancelled()) loads.clear();
  return loads;
}

// The loader's thread: touches only the jobs, the readings it makes and the atomics.
std::vector<RowLoad> RowLoader::Run(std::vector<Job> jobs) {
  std::vector<RowLoad> loads;
  for (Job& job : jobs) {
    if (Cancelled()) return {};
    RowLoad load;
    load.row = job.row;
    load.fileName = std::move(job.fileName);
    load.part = job.part;
    if (job.known) {  // as the row's reading read it when the loading began
      load.found = load.unchanged = true;
      load.stamp = job.known;
      loads.push_back(std::move(load));
      continue;
    }
    FileProgress progress(*this);
    std::string bytes;
    try {
      load.found = !load.fileName.empty() && ReadScoreFile(load.fileName, bytes, load.stamp, &progress);
      if (load.found) {
        const std::size_t size = bytes.size();
        load.reading = std::make_shared<const RowReading>(std::move(bytes), &progress,
                                                          ReadAs{load.fileName, job.part});
        progress.Done(size);
      }
    } catch (const LoadingCancelled&) {
      return {};
    } catch (const ScoreReadError& e) {
      load.errorNumber = e.errorNumber();
      load.stamp.reset();
    } catch (const std::bad_alloc&) {
      load.errorNumber = ENOMEM;
      load.stamp.reset();
    }
    loads.push_back(std::move(load));
  }
  return loads;
}

}  // namespace tindral
