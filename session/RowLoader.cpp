#include "RowLoader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <utility>

#include "ReadScoreFile.h"
#include "ScoreReadError.h"

namespace tindral {

namespace {

std::uint64_t FileBytes(const std::string& name) {
  struct stat status{};
  return ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode)
             ? static_cast<std::uint64_t>(status.st_size)
             : 0;
}

}  // namespace

RowLoader::RowLoader(std::vector<Job> jobs) {
  std::uint64_t bytes = 0;
  for (const Job& job : jobs) bytes += FileBytes(job.fileName);
  totalBytes_ = std::max<std::uint64_t>(1, bytes);
  result_ = std::async(std::launch::async, &RowLoader::Run, this, std::move(jobs));
}

RowLoader::~RowLoader() {
  Cancel();
  if (result_.valid()) result_.wait();
}

double RowLoader::Progress() const {
  return std::min(1.0, static_cast<double>(doneBytes_.load()) / static_cast<double>(totalBytes_));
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

// The loader's thread: touches only the jobs, the readings it makes and the two atomics.
std::vector<RowLoad> RowLoader::Run(std::vector<Job> jobs) {
  std::vector<RowLoad> loads;
  for (Job& job : jobs) {
    if (Cancelled()) return {};
    RowLoad load;
    load.row = job.row;
    load.fileName = std::move(job.fileName);
    std::string bytes;
    try {
      load.found = !load.fileName.empty() && ReadScoreFile(load.fileName, bytes);
      if (load.found) {
        const std::uint64_t size = bytes.size();
        load.reading = std::make_shared<const RowReading>(std::move(bytes));
        doneBytes_ += size;
      }
    } catch (const ScoreReadError& e) {
      load.errorNumber = e.errorNumber();
    } catch (const std::bad_alloc&) {
      load.errorNumber = ENOMEM;
    }
    loads.push_back(std::move(load));
  }
  return loads;
}

}  // namespace tindral
