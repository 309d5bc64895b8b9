/*
 * Names the ways of scanning Clusters and turns the automatic one into a definite choice by where
 * the file lies.
 */
#include "Matroska/ClusterScan.hpp"

#include "Platform/VolumeInfo.hpp"

namespace tessary {

std::string_view rawValue(ClusterScan scan) noexcept {
    switch (scan) {
    case ClusterScan::automatic: return "automatic";
    case ClusterScan::everyCluster: return "everyCluster";
    case ClusterScan::fromCues: return "fromCues";
    }
    return {};
}

ClusterScan resolved(ClusterScan scan, const std::filesystem::path& path) {
    return resolved(scan, path, VolumeInfo::system());
}

ClusterScan resolved(ClusterScan scan, const std::filesystem::path& path, const VolumeInfo& volumes) {
    switch (scan) {
    case ClusterScan::everyCluster:
    case ClusterScan::fromCues: return scan;
    case ClusterScan::automatic: break;
    }
    // Only a definite "not local" selects the Cues. An explicit choice has already returned above,
    // without the volume being asked.
    return volumes.isLocal(path) == false ? ClusterScan::fromCues : ClusterScan::everyCluster;
}

} // namespace tessary
