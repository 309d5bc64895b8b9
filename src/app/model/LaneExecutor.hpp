#pragma once

#include "Platform/Executor.hpp"
#include "model/WorkPool.hpp"

#include <utility>

namespace tessary {

// A lane of the model's as the executor the core's operations run their side
// work on (a parse's read-ahead hints and Cluster reads, a save's picture
// render): their jobs take turns with the lane's others, and an operation
// does itself what no thread of the lane takes in time.
class LaneExecutor final : public Executor {
public:
    explicit LaneExecutor(WorkLane& lane) noexcept : lane_(lane) {}

    void post(ExecutorJob job) override { lane_.post(std::move(job)); }

private:
    WorkLane& lane_;
};

} // namespace tessary
