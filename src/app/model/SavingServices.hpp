#pragma once

#include "Lookup/TMDBMatcher.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Tagging/TagExecutionResult.hpp"
#include "Tagging/TagWritePreview.hpp"
#include "Tagging/TaggingService.hpp"

#include <filesystem>
#include <stop_token>

namespace tessary {

// The three blocking calls a save and a write preview make, behind one
// interface so that tests can hold a call and end it when they choose, or
// script its result. Called on worker threads, several at once.
class SavingServices {
public:
    virtual ~SavingServices() = default;
    [[nodiscard]] virtual TagWritePreview buildPreview(const MediaMetadata& metadata, const MatroskaFile* existingMKV,
                                                       const std::filesystem::path& video,
                                                       const TagWriteOptions& options) const = 0;
    // Throws what the save throws.
    [[nodiscard]] virtual TagExecutionResult execute(const MediaMetadata& metadata,
                                                     const TagExecutionRequest& request) const = 0;
    // Never fails; a stop ends the downloads still to come.
    [[nodiscard]] virtual MediaMetadata fillMissingCastPhotos(const MediaMetadata& metadata,
                                                              std::stop_token stop) const = 0;
};

// The live calls: the model's tagging service and lookup engine, which must
// outlive it.
class LiveSavingServices final : public SavingServices {
public:
    LiveSavingServices(const TaggingService& tagging, TMDBMatcher& matcher) : tagging_(&tagging), matcher_(&matcher) {}

    [[nodiscard]] TagWritePreview buildPreview(const MediaMetadata& metadata, const MatroskaFile* existingMKV,
                                               const std::filesystem::path& video,
                                               const TagWriteOptions& options) const override {
        return tagging_->buildPreview(metadata, existingMKV, video, options);
    }
    [[nodiscard]] TagExecutionResult execute(const MediaMetadata& metadata,
                                             const TagExecutionRequest& request) const override {
        return tagging_->execute(metadata, request);
    }
    [[nodiscard]] MediaMetadata fillMissingCastPhotos(const MediaMetadata& metadata,
                                                      std::stop_token stop) const override {
        return matcher_->fillMissingCastPhotos(metadata, std::move(stop));
    }

private:
    const TaggingService* tagging_;
    TMDBMatcher* matcher_;
};

} // namespace tessary
