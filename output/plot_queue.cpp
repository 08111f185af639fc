#include "output/plot_queue.h"

#include <algorithm>

#include "platform/main_thread.h"
#include "platform/reporting.h"

namespace kes {

PlotQueue::PlotQueue(Reporter& reporter, PlotLine& line, std::function<int()> port_number)
    : reporter_(reporter), line_(line), port_number_(std::move(port_number)) {}

PlotQueue::~PlotQueue() {
    if (control_) control_->stop = true;
    alive_.reset();
    line_.wait();
}

void PlotQueue::changed() {
    if (on_changed) on_changed();
}

void PlotQueue::update_waiting() {
    if (control_) control_->more_waiting = static_cast<int>(entries_.size()) - 1;
}

void PlotQueue::EnqueuePlotFile(const std::filesystem::path& file) {
    const bool was_idle = entries_.empty() || paused_;
    entries_.push_back(file);
    update_waiting();
    if (was_idle) {
        paused_ = false;
        start_plot_thread();
    }
    changed();
}

void PlotQueue::resume() {
    if (!paused_) return;
    paused_ = false;
    start_plot_thread();
    changed();
}

void PlotQueue::start_plot_thread() {
    if (entries_.empty() || control_ || paused_) return;
    control_ = std::make_shared<PlotJobControl>();
    control_->lead_frame = frame_owed_;
    update_waiting();
    const int port = port_number_ ? port_number_() : 1;
    std::weak_ptr<int> alive = alive_;
    line_.start([this, alive, control = control_, file = entries_.front(), port](PlotPort& p, const PlotSleep& sleep) {
        const PlotSendResult r = send_plot_file(p, file, port, *control, sleep);
        post_to_main([this, alive, r, file, port, framed = control->frame_sent.load()] {
            if (alive.lock()) finished(r, file, port, framed);
        });
    });
}

void PlotQueue::finished(PlotSendResult r, const std::filesystem::path& file, int port_number, bool framed) {
    control_.reset();
    // The first entry is the file that was sent: Delete stops it rather than removing it.
    const bool first_is_file = !entries_.empty() && entries_.front() == file;
    switch (r) {
    case PlotSendResult::sent:
    case PlotSendResult::stopped: {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        if (first_is_file) entries_.erase(entries_.begin());
        // A file queued while the last bytes went out missed the thread's check: its
        // frame advance goes first, so two plots never share the paper.
        frame_owed_ = !framed && !entries_.empty();
        break;
    }
    case PlotSendResult::unreadable:
        // Not deleted: it may only be locked or unreadable for now.
        if (first_is_file) entries_.erase(entries_.begin());
        reporter_.show_error(std::string(kProblemWithPrintFile) + file.string());
        break;
    case PlotSendResult::port_failed:
    case PlotSendResult::write_failed:
        // The plot stays queued until the user picks a port (OK) or plots again; it is
        // then sent whole, from a port opened afresh.
        paused_ = true;
        changed();
        reporter_.show_error(
            strprintf("%s%d", r == PlotSendResult::port_failed ? kCanNotOpenCom : kCanNotWriteCom, port_number));
        return;
    }
    changed();
    start_plot_thread();
    changed();
}

void PlotQueue::delete_entries(const std::vector<int>& positions) {
    std::vector<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    bool stop_first = false;
    for (int i : sorted) {
        if (i < 0 || i >= static_cast<int>(entries_.size())) continue;
        if (i == 0 && control_) {
            stop_first = true;
            continue;
        }
        entries_.erase(entries_.begin() + i);
    }
    update_waiting();
    if (entries_.empty()) frame_owed_ = false;
    if (stop_first) control_->stop = true;
    changed();
}

}  // namespace kes
