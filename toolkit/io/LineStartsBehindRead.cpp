#include "LineStartsBehindRead.h"

#include <string_view>
#include <system_error>
#include <utility>

namespace {

// A smaller text is read in a few pieces: starting a thread would cost more than it saves.
constexpr std::size_t ThreadFrom = std::size_t{2} << 20;

} // namespace

LineStartsBehindRead::LineStartsBehindRead(std::size_t expectedSize) : finder_(expectedSize) {
    if (expectedSize < ThreadFrom) return;
    try {
        thread_ = std::thread(&LineStartsBehindRead::Search, this);
    } catch (const std::system_error&) {
        // No thread to be had: the reader indexes each piece itself.
    } catch (const std::bad_alloc&) {
    }
}

LineStartsBehindRead::~LineStartsBehindRead() {
    Stop(true);
}

void LineStartsBehindRead::Arrived(const char* text, std::size_t end) {
    if (!thread_.joinable()) {
        if (abandoned_) return;
        finder_.Add(std::string_view(text + indexed_, end - indexed_));
        indexed_ = end;
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        text_ = text;
        arrived_ = end;
    }
    arrival_.notify_one();
}

void LineStartsBehindRead::Abandon() {
    Stop(true);
}

std::optional<CrLfLineStarts> LineStartsBehindRead::Finish() {
    Stop(false);
    if (failure_) std::rethrow_exception(failure_);
    if (abandoned_) return std::nullopt;
    return std::move(finder_);
}

void LineStartsBehindRead::Stop(bool abandon) {
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        abandoned_ = abandoned_ || abandon;
    }
    arrival_.notify_one();
    if (thread_.joinable()) thread_.join();
}

// The thread's work: each piece as soon as it is there, until the text has ended (or a break
// that is not CR LF ends the search early).
void LineStartsBehindRead::Search() {
    std::size_t done = 0;
    for (;;) {
        const char* text = nullptr;
        std::size_t end = 0;
        {
            std::unique_lock lock(mutex_);
            arrival_.wait(lock, [&] { return arrived_ != done || ended_; });
            if (abandoned_ || arrived_ == done) return;
            text = text_;
            end = arrived_;
        }
        try {
            if (!finder_.Add(std::string_view(text + done, end - done))) return;
        } catch (...) {
            failure_ = std::current_exception();
            return;
        }
        done = end;
    }
}
