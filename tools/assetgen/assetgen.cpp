/*
 * Collects the asset jobs, keeps those whose resource path matches the options, and runs them on a
 * pool of threads. The workers share one atomic index into the sorted job list, an atomic failure
 * count and a mutex for the log. The list must not change once the workers start, because they
 * read it without a lock.
 */
#include "tools/assetgen/assetgen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <thread>

#include <fmt/format.h>

#include "tools/assetgen/jobs.h"

namespace assetgen {

std::vector<AssetJob> AllAssets() {
  std::vector<AssetJob> jobs;
  AddSkinJobs(jobs);
  AddTextureJobs(jobs);
  AddUiJobs(jobs);
  AddModelJobs(jobs);
  AddSoundJobs(jobs);
  AddMusicJobs(jobs);
  return jobs;
}

namespace {

// rfind with position 0 tries a match only at the start, which makes it a prefix test. It compares
// plain text, so "ui/a" also selects "ui/abc".
bool Selected(const AssetJob& job, const std::vector<std::string>& only) {
  if (only.empty()) return true;
  return std::any_of(only.begin(), only.end(),
                     [&](const std::string& prefix) { return job.resource.rfind(prefix, 0) == 0; });
}

}  // namespace

int Generate(const Options& options, std::ostream& log) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<AssetJob> jobs;
  for (AssetJob& job : AllAssets())
    if (Selected(job, options.only)) jobs.push_back(std::move(job));
  // Longest first: the pool then ends with many short jobs and little idle time.
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const AssetJob& a, const AssetJob& b) { return a.cost > b.cost; });

  Context ctx{options.outDir, options.fontDir};
  std::error_code ec;
  std::filesystem::create_directories(ctx.outDir, ec);
  if (ec) {
    log << "assetgen: cannot create " << ctx.outDir.string() << ": " << ec.message() << "\n";
    return 1;
  }

  std::atomic<size_t> next{0};
  std::atomic<int> failures{0};
  std::mutex logMutex;
  auto worker = [&] {
    // Each next++ claims a different index, so no job runs twice. A failed job is counted and the
    // worker goes on to the next.
    for (size_t i = next++; i < jobs.size(); i = next++) {
      std::string error;
      const auto jobStart = std::chrono::steady_clock::now();
      bool ok = jobs[i].run(ctx, &error);
      if (options.verbose) {
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - jobStart).count();
        std::lock_guard<std::mutex> lock(logMutex);
        log << fmt::format("assetgen: {:8.1f} ms  {}\n", ms, jobs[i].file);
      }
      if (!ok) {
        ++failures;
        std::lock_guard<std::mutex> lock(logMutex);
        log << "assetgen: FAILED " << jobs[i].file << ": " << (error.empty() ? "unknown error" : error)
            << "\n";
      }
    }
  };
  // hardware_concurrency may return 0 when the count is unknown, hence the minimum of one.
  unsigned threads =
      options.jobs > 0 ? unsigned(options.jobs) : std::max(1u, std::thread::hardware_concurrency());
  // Three jobs on sixteen cores use three threads; an empty list still uses one.
  threads = std::min<unsigned>(threads, unsigned(std::max<size_t>(jobs.size(), 1)));
  std::vector<std::thread> pool;
  // Counting starts at 1 because the calling thread works too.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  // The workers hold references to locals of this function, so they must end before it reads the
  // totals and returns.
  for (std::thread& t : pool) t.join();

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  log << fmt::format("assetgen: {} assets written to {} in {:.2f} s ({} failed)\n", jobs.size(),
                     ctx.outDir.string(), seconds, failures.load());
  return failures.load();
}

}  // namespace assetgen
