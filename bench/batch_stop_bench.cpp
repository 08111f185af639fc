// The batch tool as a user runs it, on what is told to stop: a program that makes
// selections without end under --timeout, which must end within 0.6 s of its limit
// (what it made is not freed piece by piece).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/growth.h"

namespace {

namespace fs = std::filesystem;

struct Child {
    int exit_code = -1;
    double seconds = 0;
    long peak_kib = 0;
};

// kes-batch with `args` in `dir`, its output thrown away.
Child run_batch(const fs::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), KES_BATCH);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Child c;
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    c.peak_kib = ru.ru_maxrss;
    return c;
}

fs::path bench_dir() {
    const fs::path dir = fs::temp_directory_path() / "kes_batch_stop_bench";
    fs::create_directories(dir);
    return dir;
}

void BM_StoppedRunExitsAtItsLimit(benchmark::State& st) {
    const fs::path dir = bench_dir();
    std::ofstream(dir / "hog.kes", std::ios::binary)
        << "\nselection s;\nobject a;\nmain()\n{\n a = newobject(\"POLY\"); addpoint(0, 0, \"LINE\");\n"
           " while (1) { s = newselection(\"OBJECT\"); select(s, a); }\n}\n";
    constexpr double kLimit = 8;
    Child c;
    for (auto _ : st) {
        c = run_batch(dir, {"--timeout", "8", "--memory-limit", "8G", "--open", "hog.kes"});
        st.SetIterationTime(c.seconds);
    }
    st.counters["s"] = c.seconds;
    st.counters["peak_MB"] = static_cast<double>(c.peak_kib) / 1024.0;
    if (c.exit_code != 124) kes::bench::fail_case(st, "hog.kes: exit " + std::to_string(c.exit_code) + ", not 124");
    else if (c.seconds > kLimit + 0.6)
        kes::bench::fail_gate(st, "StoppedRunExitsAtItsLimit",
                              "ended " + std::to_string(c.seconds - kLimit) + " s after its time limit");
}
BENCHMARK(BM_StoppedRunExitsAtItsLimit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);


}  // namespace
