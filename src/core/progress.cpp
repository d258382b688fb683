/*
 * Counts finished units and redraws a one-line text bar on a stream. step() raises the count and
 * calls draw(), which gets its text from line(), a static function without shared state. One mutex
 * guards the count and the drawing state, and the destructor erases a drawn bar through
 * clear_line().
 */
#include "core/progress.h"

#include <unistd.h>

#include <cmath>

#include "core/error.h"

namespace kavo {

namespace {

constexpr int bar_width = 24;
// Redraws at most this often: a terminal is slow, and the eye slower.
constexpr auto redraw_interval = std::chrono::milliseconds(100);

// Rounds before splitting, so 3599.6 seconds become 1:00:00 and not 59:60.
std::string clock_text(double seconds) {
    const long s = std::lround(seconds);
    if (s >= 3600) return format("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return format("%ld:%02ld", s / 60, s % 60);
}

}  // namespace

std::FILE* progress_terminal() { return isatty(STDERR_FILENO) ? stderr : nullptr; }

Progress::Progress(std::string label, std::size_t total, std::FILE* out)
    : label_(std::move(label)),
      total_(total),
      out_(out),
      start_(std::chrono::steady_clock::now()),
      last_draw_(start_) {}

Progress::~Progress() { clear_line(); }

void Progress::clear_line() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (out_ && drawn_) {
        std::fputs("\r\033[K", out_);
        std::fflush(out_);
        drawn_ = false;
    }
}

std::size_t Progress::done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

void Progress::step() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    draw(done_ == total_);
}

// The caller must hold mutex_, as step() does. The first draw, and the first after clear_line(),
// skips the time limit because drawn_ is false; the step that reaches the total is forced, so the
// bar ends complete.
void Progress::draw(bool force) {
    if (!out_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && drawn_ && now - last_draw_ < redraw_interval) return;
    last_draw_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const std::string text = line(label_, done_, total_, seconds);
    std::fprintf(out_, "\r%s\033[K", text.c_str());
    std::fflush(out_);
}

std::string Progress::line(const std::string& label, std::size_t done, std::size_t total,
                           double seconds) {
    const double fraction =
        total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    // The cast truncates: 12 of 40 gives 7.2, hence 7 marks. The resize pads to 24, or cuts when
    // done exceeds total.
    const int filled = static_cast<int>(fraction * bar_width);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(bar_width, '.');
    std::string text = format("%s [%s] %zu/%zu", label.c_str(), bar.c_str(), done, total);
    // The rate needs elapsed time, and the time left divides by the rate, so neither may be zero.
    if (done > 0 && seconds > 0.0) {
        const double rate = static_cast<double>(done) / seconds;
        text += rate >= 10.0 ? format("  %.0f/s", rate) : format("  %.2f/s", rate);
        if (done < total)
            text += "  " + clock_text(static_cast<double>(total - done) / rate) + " left";
        else
            text += "  " + clock_text(seconds);
    }
    return text;
}

}  // namespace kavo
