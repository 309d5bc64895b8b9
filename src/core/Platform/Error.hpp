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

// What a caught exception says, in the two forms the core reports.
struct ErrorDescription {
    // For the user: our errors' description, the text of any other exception.
    std::string sentence;
    // For a report: our errors' details (their description where they have
    // none), the text of any other exception.
    std::string technical;
    bool operator==(const ErrorDescription&) const = default;
};

// The one way the core turns a caught exception into words.
[[nodiscard]] ErrorDescription describe(const std::exception& error);

// Thrown by long operations whose std::stop_token was triggered.
class Cancelled : public Error {
public:
    Cancelled();
};

} // namespace tessary
