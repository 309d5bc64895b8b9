#pragma once

#include "Model/RawValue.hpp"

#include <array>
#include <filesystem>
#include <string_view>

namespace tessary {

class VolumeInfo;

// How a parse finds the Clusters' byte ranges.
enum class ClusterScan {
    // everyCluster unless the file's volume says it is not local, then fromCues.
    automatic,
    // Every Cluster's header is read and every Cluster gets its own range.
    everyCluster,
    // The walk jumps from the first Cluster to the last one the Cues point to,
    // where that is safe: far fewer reads across a network.
    fromCues,
};

[[nodiscard]] std::string_view rawValue(ClusterScan scan) noexcept;

template <> struct CaseList<ClusterScan> {
    static constexpr std::array cases{ClusterScan::automatic, ClusterScan::everyCluster, ClusterScan::fromCues};
};

// everyCluster or fromCues. automatic asks the volume: only a volume that says it
// is not local gives fromCues; local or unknown gives everyCluster.
[[nodiscard]] ClusterScan resolved(ClusterScan scan, const std::filesystem::path& path);
[[nodiscard]] ClusterScan resolved(ClusterScan scan, const std::filesystem::path& path, const VolumeInfo& volumes);

} // namespace tessary
