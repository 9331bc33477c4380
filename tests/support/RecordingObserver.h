#pragma once

#include "DocumentObservers.h"

#include <cstddef>
#include <functional>

// A document's client made of functions, for the tests that only record what it is told.
struct RecordingObserver final : DocumentObserver {
    std::function<void(const DocumentChange&)> changed;
    std::function<void()> stepEnded;
    std::function<void(std::size_t, std::size_t)> aboutToRemove;

    void Changed(const DocumentChange& change) override {
        if (changed) changed(change);
    }
    void StepEnded() override {
        if (stepEnded) stepEnded();
    }
    void AboutToRemove(std::size_t position, std::size_t count) noexcept override {
        if (aboutToRemove) aboutToRemove(position, count);
    }
};
