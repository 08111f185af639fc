#pragma once
// The plot queue: plot files waiting to go to the plotter, the first being sent by the
// sending thread. Everything here runs on the main thread; the sending thread reports
// back through post_to_main.
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "output/plot_port.h"

namespace kes {

class Reporter;

inline constexpr const char* kProblemWithPrintFile = "Problem with print file ";
inline constexpr const char* kCanNotOpenCom = "Can not open Com ";
inline constexpr const char* kCanNotWriteCom = "Can not write to Com ";

class PlotQueue {
public:
    // `port_number` answers "Com 1" to "Com 4" when a file starts.
    PlotQueue(Reporter& reporter, PlotLine& line, std::function<int()> port_number);
    // Stops the sending and waits for the thread; the files stay on disk.
    ~PlotQueue();
    PlotQueue(const PlotQueue&) = delete;
    PlotQueue& operator=(const PlotQueue&) = delete;

    // Appends the file; starts sending when the queue was idle or paused.
    void EnqueuePlotFile(const std::filesystem::path& file);
    // Sends the first entry unless the queue is empty, paused or already sending.
    void start_plot_thread();
    // Resumes a queue paused by a port that could not be opened or written to.
    void resume();
    // Removes the entries at the given positions, keeping their files; the entry being
    // sent is stopped instead (its output flushed, its file deleted).
    void delete_entries(const std::vector<int>& positions);

    const std::vector<std::filesystem::path>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    bool sending() const { return control_ != nullptr; }
    // A port failed to open, or its device went away: the entries wait until resumed.
    bool paused() const { return paused_; }

    // After every change of the entries or of the sending state.
    std::function<void()> on_changed;

private:
    void finished(PlotSendResult r, const std::filesystem::path& file, int port_number, bool framed);
    void update_waiting();
    void changed();

    Reporter& reporter_;
    PlotLine& line_;
    std::function<int()> port_number_;
    std::vector<std::filesystem::path> entries_;
    std::shared_ptr<PlotJobControl> control_;  // while sending
    bool paused_ = false;
    // A file went out without its frame advance while another was queued behind it.
    bool frame_owed_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kes
