// DXF: reading a file of 100,000 LINE and POLYLINE entities (in this process and by a
// fresh kes-batch), beside strict ezdxf on the same file, and Save As DXF of the
// 10,000-outline drawing. Peak memory is reported as the process's maximum resident size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/growth.h"
#include "files/dxf_reader.h"
#include "files/dxf_writer.h"
#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "platform/reporting.h"
#include "render/draw_root.h"
#include "tests/support/nested_blocks.h"

namespace {

namespace fs = std::filesystem;

double peak_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

fs::path temp(const char* ext) {
    std::random_device rd;
    return fs::temp_directory_path() / ("kes-dxf-bench-" + std::to_string(rd()) + ext);
}

struct TempFile {
    fs::path path;
    ~TempFile() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

// Half LINEs (open two-point outlines), half closed four-point POLYLINEs.
const fs::path& entity_file() {
    static const TempFile file{[] {
        kes::RecordingReporter r;
        kes::DrawRoot root(r);
        for (int i = 0; i < 100000; ++i) {
            kes::object* o = kes::append_new_object(root.drawing, 'P');
            const double x = (i % 300) * 3.0, y = (i / 300) * 3.0;
            if (i % 2 == 0) {
                kes::add_point(o, x, y, 'L');
                kes::add_point(o, x + 2.0, y + 1.0, 'O');
            } else {
                kes::add_point(o, x, y, 'L');
                kes::add_point(o, x + 2.0, y, 'L');
                kes::add_point(o, x + 2.0, y + 2.0, 'L');
                kes::add_point(o, x, y + 2.0, 'L');
            }
        }
        fs::path f = temp(".dxf");
        kes::write_dxf_file(root.drawing, root.view, f);
        return f;
    }()};
    return file.path;
}

void BM_DxfRead100kEntities(benchmark::State& st) {
    const fs::path& file = entity_file();
    int objects = 0;
    for (auto _ : st) {
        kes::RecordingReporter r;
        kes::ProgramState s(r);
        kes::Drawing d(s);
        if (!kes::read_dxf_drawing(d, file)) kes::bench::fail_case(st, "not read");
        objects = d.object_count();
        st.PauseTiming();
        d.clear();
        st.ResumeTiming();
    }
    st.counters["objects"] = objects;
    st.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
    st.counters["peak_MB"] = peak_mb();
}
BENCHMARK(BM_DxfRead100kEntities)->Unit(benchmark::kMillisecond);

// n LINEs, each on a layer of its own that no LAYER table lists (there is no TABLES
// section): all but the first layers of the drawing go to layer 0, each name told once.
void BM_DxfLayersNoTableLists(benchmark::State& st) {
    const fs::path file = temp(".dxf");
    kes::bench::growth_case(st, "DxfLayersNoTableLists", {5000, 20000, 80000, 320000}, 2, [&](int n, std::string& failed) {
        {
            std::string text = "0\nSECTION\n2\nENTITIES\n";
            for (int i = 0; i < n; ++i) {
                const std::string x = std::to_string(i % 300), y = std::to_string(i / 300);
                text += "0\nLINE\n8\nL" + std::to_string(i) + "\n10\n" + x + "\n20\n" + y + "\n11\n" + x + ".5\n21\n" + y +
                        ".5\n";
            }
            text += "0\nENDSEC\n0\nEOF\n";
            std::ofstream(file, std::ios::binary) << text;
        }
        kes::RecordingReporter r;
        kes::ProgramState s(r);
        kes::Drawing d(s);
        const double t0 = kes::bench::cpu_seconds();
        const bool read = kes::read_dxf_drawing(d, file);
        const double t = kes::bench::cpu_seconds() - t0;
        if (!read || d.object_count() != n) {
            failed = "not read: " + std::to_string(d.object_count()) + " objects";
            return -1.0;
        }
        return t;
    });
    std::error_code ec;
    fs::remove(file, ec);
}
BENCHMARK(BM_DxfLayersNoTableLists)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same file through strict ezdxf.readfile, once, in a child python.
void BM_EzdxfReadfile100kEntities(benchmark::State& st) {
    const fs::path& file = entity_file();
    const std::string cmd = "/usr/bin/python3 -c 'import sys, ezdxf; ezdxf.readfile(sys.argv[1])' " + file.string();
    if (std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0) {
        st.SkipWithError("ezdxf is not installed");
        return;
    }
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) kes::bench::fail_case(st, "ezdxf did not read the file");
        auto t1 = std::chrono::steady_clock::now();
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_EzdxfReadfile100kEntities)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A fresh kes-batch --open of the same file, as a user runs it, beside strict ezdxf in
// alternate rounds so that both meet the same machine; the figures are the medians.
void BM_KesBatchOpenBesideEzdxf100kEntities(benchmark::State& st) {
    const fs::path& file = entity_file();
    const std::string kes = std::string(KES_BATCH) + " --open " + file.string() + " > /dev/null";
    const std::string ezdxf = "/usr/bin/python3 -c 'import sys, ezdxf; ezdxf.readfile(sys.argv[1])' " + file.string();
    auto seconds = [&](const std::string& cmd) {
        auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) kes::bench::fail_case(st, cmd.c_str());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> kes_s, ezdxf_s;
    for (auto _ : st) {
        for (int round = 0; round < 3; ++round) {
            kes_s.push_back(seconds(kes));
            ezdxf_s.push_back(seconds(ezdxf));
        }
        st.SetIterationTime(median(kes_s));
    }
    st.counters["kes_batch_ms"] = median(kes_s) * 1e3;
    st.counters["ezdxf_ms"] = median(ezdxf_s) * 1e3;
    st.counters["ezdxf_over_kes"] = median(ezdxf_s) / median(kes_s);
}
BENCHMARK(BM_KesBatchOpenBesideEzdxf100kEntities)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The drawing of the native benchmarks: 10,000 outlines of 50 points, notches and arrows.
void BM_SaveAsDxf10kOutlines(benchmark::State& st) {
    kes::RecordingReporter r;
    kes::DrawRoot root(r);
    for (int i = 0; i < 10000; ++i) {
        kes::object* o = kes::append_new_object(root.drawing, 'P');
        o->data()->set_layer(i % kes::kLayerCount);
        for (int k = 0; k < 50; ++k) {
            double a = 2.0 * M_PI * k / 50;
            kes::point* p =
                kes::add_point(o, (i % 100) * 30.0 + 10.0 * std::cos(a), (i / 100) * 30.0 + 12.5 * std::sin(a), 'L');
            if (k % 10 == 0) p->data->set_notch(kes::kNotchSingle);
            if (k % 25 == 0) {
                p->data->new_arrow(0.125, -0.25, "", r);
                p->arrow()->set(12, 0.25, -0.5);
            }
        }
    }
    const fs::path file = temp(".dxf");
    for (auto _ : st) {
        if (!kes::write_dxf_file(root.drawing, root.view, file)) kes::bench::fail_case(st, "not written");
    }
    st.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
    st.counters["peak_MB"] = peak_mb();
    std::error_code ec;
    fs::remove(file, ec);
}
BENCHMARK(BM_SaveAsDxf10kOutlines)->Unit(benchmark::kMillisecond);

// 40 levels: 2^39 lines. The reader counts and refuses it before it builds anything.
void BM_DxfBlockBombRefused(benchmark::State& st) {
    const std::string text = kes::nested_blocks_dxf(40);
    const TempFile file{temp(".dxf")};
    std::ofstream(file.path, std::ios::binary) << text;
    for (auto _ : st) {
        kes::RecordingReporter r;
        kes::ProgramState s(r);
        kes::Drawing d(s);
        if (kes::read_dxf_drawing(d, file.path)) kes::bench::fail_case(st, "read, not refused");
    }
    st.counters["file_KB"] = static_cast<double>(text.size()) / 1e3;
    st.counters["peak_MB"] = peak_mb();
}
BENCHMARK(BM_DxfBlockBombRefused)->Unit(benchmark::kMicrosecond);

// Nested blocks within the bound, read, saved natively and opened again. Every level is
// flattened, so the saved file holds 2^depth - 1 members, most in a few long symbol
// loaders; opening it must cost time linear in them (a reopen that looked at the whole
// drawing every few thousand steps took 43 us a member at 18 levels).
void BM_DxfNestedBlocksSavedAndOpenedAgain(benchmark::State& st) {
    const int depth = static_cast<int>(st.range(0));
    const TempFile dxf{temp(".dxf")}, kes_file{temp(".kes")};
    std::ofstream(dxf.path, std::ios::binary) << kes::nested_blocks_dxf(depth);
    {
        kes::RecordingReporter r;
        kes::ProgramState s(r);
        kes::Drawing d(s);
        if (!kes::read_dxf_drawing(d, dxf.path) ||
            kes::save_native_drawing(d, kes::NativeView{}, kes_file.path) != kes::kWriteDone) {
            kes::bench::fail_case(st, "not read or not saved");
            return;
        }
    }
    const double members = std::ldexp(1.0, depth) - 1.0;
    double seconds = 0;
    for (auto _ : st) {
        kes::RecordingReporter r;
        kes::BatchSession session(r);
        // CPU time: on a shared machine the clock on the wall says little.
        const double t0 = kes::bench::cpu_seconds();
        if (session.open_native(kes_file.path) != 1) kes::bench::fail_case(st, "not opened again");
        seconds = kes::bench::cpu_seconds() - t0;
        if (seconds / members > 30e-6)
            kes::bench::fail_gate(st, "DxfNestedBlocksSavedAndOpenedAgain", "more than 30 us a member");
    }
    st.counters["file_MB"] = static_cast<double>(fs::file_size(kes_file.path)) / 1e6;
    st.counters["us_per_member"] = seconds / members * 1e6;
    st.counters["peak_MB"] = peak_mb();
}
BENCHMARK(BM_DxfNestedBlocksSavedAndOpenedAgain)->Arg(16)->Arg(18)->Unit(benchmark::kMillisecond)->Iterations(1);

// Blocks D0 .. D(n-1), each inserting the one before it, written last to first: every
// insert names a block defined later in the file. Opened as a user opens it, in under a
// second for 2,000 blocks.
void BM_DxfChainedBlocks(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    std::string text = "0\nSECTION\n2\nBLOCKS\n";
    for (int i = n - 1; i >= 0; --i) {
        text += "0\nBLOCK\n2\nD" + std::to_string(i) + "\n10\n0\n20\n0\n";
        if (i == 0) text += "0\nLINE\n10\n0\n20\n0\n11\n0\n21\n1\n";
        else text += "0\nINSERT\n2\nD" + std::to_string(i - 1) + "\n10\n1\n20\n0\n";
        text += "0\nENDBLK\n";
    }
    text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nD" + std::to_string(n - 1) +
            "\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    const TempFile file{temp(".dxf")};
    std::ofstream(file.path, std::ios::binary) << text;
    double seconds = 0;
    for (auto _ : st) {
        kes::RecordingReporter r;
        kes::ProgramState s(r);
        kes::Drawing d(s);
        const double t0 = kes::bench::cpu_seconds();
        if (!kes::read_dxf_drawing(d, file.path)) kes::bench::fail_case(st, "not read");
        seconds = kes::bench::cpu_seconds() - t0;
        if (seconds >= 1.0) kes::bench::fail_gate(st, "DxfChainedBlocks", "took a second or more");
    }
    st.counters["file_KB"] = static_cast<double>(text.size()) / 1e3;
    st.counters["seconds"] = seconds;
}
BENCHMARK(BM_DxfChainedBlocks)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// One long digitized outline with a notch on every tenth point.
void BM_SaveAsDxfNotchedOutline(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    kes::RecordingReporter r;
    kes::DrawRoot root(r);
    kes::object* o = kes::append_new_object(root.drawing, 'P');
    kes::point* after = nullptr;
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * M_PI * k / n;
        after = kes::add_point(o, 100.0 * std::cos(a), 80.0 * std::sin(a) + std::sin(40 * a), 'L', after);
        if (k % 10 == 0) after->data->set_notch(kes::kNotchSingle);
    }
    const fs::path file = temp(".dxf");
    for (auto _ : st) {
        if (!kes::write_dxf_file(root.drawing, root.view, file)) kes::bench::fail_case(st, "not written");
    }
    st.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
    std::error_code ec;
    fs::remove(file, ec);
}
BENCHMARK(BM_SaveAsDxfNotchedOutline)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
