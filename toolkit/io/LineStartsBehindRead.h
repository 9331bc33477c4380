#pragma once

#include "CrLfLineStarts.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

// Finds the line starts of a text while it is being read, on an idle core: a thread of its own
// follows the reader piece by piece and indexes each piece just after it arrived, while it is
// still in the cache, so that the load costs hardly more than the read. Where no thread can be
// started (memory or threads running out), each piece is indexed on the reader's thread as it
// arrives instead, as for a text of a few MiB, which a thread would not make quicker. The thread
// lives no longer than this object.
class LineStartsBehindRead {
public:
    // For a text of about expectedSize bytes. Throws std::bad_alloc.
    explicit LineStartsBehindRead(std::size_t expectedSize);
    ~LineStartsBehindRead();
    LineStartsBehindRead(const LineStartsBehindRead&) = delete;
    LineStartsBehindRead& operator=(const LineStartsBehindRead&) = delete;

    // The text from text on has been read up to end; its bytes stay where they are until the
    // next call. Throws std::bad_alloc (only without a thread).
    void Arrived(const char* text, std::size_t end);
    // The text is about to move to other memory: the search stops and finds nothing.
    void Abandon();
    // Once the whole text has arrived: the starts found, or nothing after Abandon. Throws what
    // the search threw (std::bad_alloc).
    std::optional<CrLfLineStarts> Finish();

private:
    void Search();
    void Stop(bool abandon);

    CrLfLineStarts finder_;
    std::mutex mutex_;
    std::condition_variable arrival_;
    const char* text_ = nullptr; // guarded by mutex_, as are the three below
    std::size_t arrived_ = 0;
    bool ended_ = false;
    bool abandoned_ = false;
    std::size_t indexed_ = 0; // the reader's thread's, without a thread of our own
    std::exception_ptr failure_;
    std::thread thread_;
};
