#pragma once

#include <QString>

#include <exception>
#include <functional>

// What a call ended with: "" for success, else the message it threw, as the error box would
// show it.
inline QString Outcome(const std::function<void()>& call) {
    try {
        call();
        return {};
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}
