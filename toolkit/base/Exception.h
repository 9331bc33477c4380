#pragma once

#include <stdexcept>
#include <string>

// The error a command raises to end itself. The message is UTF-8 and is shown to the user as it
// stands (with a final full stop added by the error box), so it is written in German.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    explicit Exception(const char* message) : std::runtime_error(message) {}
};
