// How long the engine takes from its own start to FFmpeg's: each engine
// given is copied into a folder of its own beside a stand-in "ffmpeg" that
// notes the moment it starts and ends at once, then launched again and again,
// the engines in turns. Prints the median, lowest and highest per engine.
//
//   build/bench/bench_engine_start [runs=30] [engine ...]   (default: build/app/libm9s.exe)
// Plain C++ and POSIX, so that the figure holds nothing of a launcher's own.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {

long long Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The stand-in FFmpeg: this same program, started under the name "ffmpeg".
int ActAsFfmpeg()
{
    const long long now = Now();
    if (const char *stamp = std::getenv("BENCH_ENGINE_START_STAMP")) {
        std::ofstream out(stamp, std::ios::trunc);
        out << now << '\n';
    }
    return 0;
}

// Launches the engine once; the milliseconds until the stand-in started, or -1.
double LaunchOnce(const fs::path &engine, const fs::path &dir, const fs::path &stamp)
{
    fs::remove(stamp);
    const std::string source = (dir / "source.avi").string();
    const std::string target = (dir / "target.mp4").string();
    std::vector<std::string> args{engine.string(), "-i", source, "-y", "-f", "mp4", "-vcodec", "h264",
                                  "-acodec", "aac", target};
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The engine reads its standard input for "q"; a pipe held open here keeps
    // it from taking its end for a stop.
    int input[2];
    if (pipe(input) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const long long start = Now();
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    if (error != 0) {
        close(input[1]);
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(input[1]);
    long long started = 0;
    std::ifstream in(stamp);
    if (!(in >> started))
        return -1;
    return (started - start) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (fs::path(argv[0]).filename() == "ffmpeg")
        return ActAsFfmpeg();

    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    std::vector<fs::path> engines;
    for (int i = 2; i < argc; ++i)
        engines.emplace_back(fs::absolute(argv[i]));
    if (engines.empty())
        engines.push_back(fs::canonical("/proc/self/exe").parent_path() / "../app/libm9s.exe");

    char pattern[] = "/tmp/bench_engine_start.XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path work = pattern;
    const fs::path stamp = work / "stamp";
    setenv("BENCH_ENGINE_START_STAMP", stamp.c_str(), 1);
    std::vector<fs::path> copies;
    for (std::size_t e = 0; e < engines.size(); ++e) {
        const fs::path dir = work / std::to_string(e);
        fs::create_directories(dir);
        fs::copy_file(engines[e], dir / "libm9s.exe");
        fs::copy_file("/proc/self/exe", dir / "ffmpeg");
        std::ofstream(dir / "source.avi") << "not read";
        copies.push_back(dir / "libm9s.exe");
    }

    std::vector<std::vector<double>> times(engines.size());
    for (int run = -1; run < runs; ++run) { // one warm-up
        for (std::size_t e = 0; e < engines.size(); ++e) {
            const double ms = LaunchOnce(copies[e], copies[e].parent_path(), stamp);
            if (ms < 0) {
                std::fprintf(stderr, "%s did not start its ffmpeg\n", engines[e].c_str());
                fs::remove_all(work);
                return 1;
            }
            if (run >= 0)
                times[e].push_back(ms);
        }
    }
    for (std::size_t e = 0; e < engines.size(); ++e) {
        std::vector<double> &t = times[e];
        std::sort(t.begin(), t.end());
        const double median = t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
        std::printf("%s: engine start to ffmpeg start over %d runs: median %.2f ms (min %.2f, max %.2f)\n",
                    engines[e].c_str(), runs, median, t.front(), t.back());
    }
    fs::remove_all(work);
    return 0;
}
