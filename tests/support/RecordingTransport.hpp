#pragma once

#include "Network/HTTPTransport.hpp"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tessary::testing {

// A transport that keeps every request it is given and answers each with the
// next queued answer, or 200 with an empty "MediaContainer" when none is queued.
class RecordingTransport final : public HTTPTransport {
public:
    [[nodiscard]] HTTPResponse send(const HTTPRequest& request, std::stop_token) override {
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (answers_.empty()) return answer(200, R"({"MediaContainer":{"size":0}})");
        HTTPResponse next = std::move(answers_.front());
        answers_.pop_front();
        return next;
    }

    void queue(HTTPResponse response) {
        const std::lock_guard lock(mutex_);
        answers_.push_back(std::move(response));
    }

    [[nodiscard]] std::vector<HTTPRequest> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

    [[nodiscard]] static HTTPResponse answer(std::int64_t status, std::string_view body) {
        return HTTPResponse{.statusCode = status, .headers = {}, .data = Bytes(body.begin(), body.end())};
    }

private:
    mutable std::mutex mutex_;
    std::deque<HTTPResponse> answers_;
    std::vector<HTTPRequest> requests_;
};

} // namespace tessary::testing
