#pragma once
// A drawing root with a fixed printer, a scriptable plotter port and a sending thread
// for it, shared by the output tests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "output/output_pages.h"
#include "output/plot_port.h"
#include "platform/main_thread.h"
#include "platform/reporting.h"
#include "render/draw_root.h"
#include "test_dir.h"

namespace kes::testing {

struct OutputRoot {
    RecordingReporter reporter;
    DrawRoot root{reporter};
    FixedPrinterMetrics printer{600, 600, 4800, 6600};
    OutputContext ctx{root, printer};

    object* outline(const std::vector<XY>& pts, bool closed = false) {
        object* o = append_new_object(root.drawing, kClassOutline);
        for (size_t i = 0; i < pts.size(); ++i)
            add_point(o, pts[i].x, pts[i].y, !closed && i + 1 == pts.size() ? kPointOpen : kPointVertex);
        return o;
    }
    // A definition of one closed outline, filled in `colour` when that is not 0.
    block* symbol(const char* name, const std::vector<XY>& pts, int colour = 0) {
        block* def = new_symbol_def(root.drawing);
        def->set_name(name, reporter);
        object* m = alloc_object(root.drawing, kClassOutline);
        def->append(m);
        for (const XY& p : pts) add_point(m, p.x, p.y, kPointVertex);
        if (colour != 0) {
            m->data()->set_colour(colour);
            m->data()->set_fill_pattern(1);
        }
        return def;
    }
    // An insertion of `def` at `at`, appended to the drawing, or to `into` when given.
    object* insert(block* def, XY at, double rotation = 0.0, double scale = 1.0, block* into = nullptr) {
        object* o = into ? alloc_object(root.drawing, kClassOutline) : append_new_object(root.drawing, kClassOutline);
        if (into) into->append(o);
        o->data()->set_kind(kKindInsert);
        auto rec = std::make_unique<instance_data>();
        rec->definition = def;
        rec->rotation = rotation;
        rec->scale_x = rec->scale_y = scale;
        o->data()->set_insertion(std::move(rec));
        add_point(o, at.x, at.y, kPointInsert);
        return o;
    }
    void plotter(double w, double h, bool hpgl2) {
        root.output.plotter_output = true;
        root.state.settings.com_page_size_x = w;
        root.state.settings.com_page_size_y = h;
        root.state.settings.hpgl2 = hpgl2 ? 1 : 0;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& e : reporter.events)
            if (e.kind == "error") out.push_back(e.text);
        return out;
    }
};

// A port that records what it is given; room, CTS and opening can be scripted.
class FakePlotPort : public PlotPort {
public:
    void set_port_number(int n) override {
        std::lock_guard l(m);
        port_number = n;
    }
    bool open() override {
        std::lock_guard l(m);
        ++opens;
        if (fail_open) return false;
        is_open = true;
        return true;
    }
    void close() override {
        std::lock_guard l(m);
        ++closes;
        is_open = false;
    }
    int output_free() override {
        std::lock_guard l(m);
        return gone ? 0 : 4096;  // a dead line never drains
    }
    bool write_failed() override {
        std::lock_guard l(m);
        return gone;
    }
    bool cts() override {
        std::lock_guard l(m);
        ++cts_polls;
        if (!cts_script.empty()) {
            bool v = cts_script.front();
            cts_script.pop_front();
            return v;
        }
        return true;
    }
    void put_char(char c) override {
        std::lock_guard l(m);
        if (gone) return;
        bytes += c;
        if (bytes.size() == gone_at) gone = true;
        if (on_put) on_put(bytes.size());
    }
    void flush_output() override {
        std::lock_guard l(m);
        ++flushes;
    }
    int close_count() {
        std::lock_guard l(m);
        return closes;
    }
    std::string sent() {
        std::lock_guard l(m);
        return bytes;
    }

    std::mutex m;
    std::string bytes;
    std::deque<bool> cts_script;  // answers of the next polls, then high
    bool fail_open = false;
    // The device goes away once this many bytes have arrived (0: never), until `gone` is cleared.
    size_t gone_at = 0;
    bool gone = false;
    bool is_open = false;
    int port_number = 0, opens = 0, closes = 0, flushes = 0, cts_polls = 0;
    std::function<void(size_t)> on_put;  // called under the lock, on the sending thread
};

// The sending thread on a std::thread with the fake port and a short wait step.
class FakePlotLine : public PlotLine {
public:
    explicit FakePlotLine(FakePlotPort& p) : port(p) {}
    ~FakePlotLine() override { FakePlotLine::wait(); }
    void start(Body body) override {
        wait();
        ++starts;
        thread = std::thread([this, body = std::move(body)] {
            body(port, [this](int ms) {
                waits.push_back(ms);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        });
    }
    void wait() override {
        if (thread.joinable()) thread.join();
    }
    FakePlotPort& port;
    std::thread thread;
    std::vector<int> waits;  // written by the sending thread only
    int starts = 0;
};

inline void expect_xy(XY got, XY want, const std::string& what, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

inline void expect_points(const std::vector<XY>& got, const std::vector<XY>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) expect_xy(got[i], want[i], what + " entry " + std::to_string(i));
}

// Runs posted main-thread work until `done` holds (or a few seconds pass).
template <class Done>
bool pump_until(Done done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (run_posted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kes::testing
