// The floor under a scan of many files: what it costs the system to open, look at, read and
// close every file of a tree, with no scanning. bench/thread_scaling.sh times it with one and two
// threads next to tolmark-scan, so that the speed-up the program gets from a second thread can
// be read against the one the kernel allows on the same machine.
//
//   read_floor DIR THREADS
//
// The tree is listed first (one thread); then THREADS threads take files 16 at a time from a
// shared counter, and each file is opened, fstat'ed, read whole into a 64 KiB buffer (in several
// reads if larger) and closed, as the scan does. Prints the files and bytes read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: read_floor DIR THREADS\n");
    return 2;
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  const int threads = std::max(1, std::atoi(argv[2]));
  std::atomic<std::size_t> next{0};
  std::atomic<unsigned long long> total{0};
  const auto work = [&] {
    std::vector<char> buffer(64 * 1024);
    unsigned long long bytes = 0;
    for (;;) {
      const std::size_t first = next.fetch_add(16);
      if (first >= files.size()) break;
      for (std::size_t i = first; i < first + 16 && i < files.size(); ++i) {
        const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        ::fstat(fd, &status);
        ssize_t got;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) bytes += got;
        ::close(fd);
      }
    }
    total += bytes;
  };
  std::vector<std::thread> others;
  for (int i = 1; i < threads; ++i) others.emplace_back(work);
  work();
  for (std::thread& thread : others) thread.join();
  std::printf("%zu files, %llu bytes\n", files.size(), total.load());
  return 0;
}
