#pragma once

#include <exception>
#include <string>

namespace tessary {

// The root of every error the core throws. Each component derives its own type;
// the description is a sentence for the user, the details are plain facts for a report.
class Error : public std::exception {
public:
    Error(std::string description, std::string details = {});

    [[nodiscard]] const std::string& errorDescription() const noexcept { return description_; }
    [[nodiscard]] const std::string& technicalDetails() const noexcept { return details_; }
    [[nodiscard]] const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
    std::string details_;
};

// Thrown by long operations whose std::stop_token was triggered.
class Cancelled : public Error {
public:
    Cancelled();
};

} // namespace tessary
