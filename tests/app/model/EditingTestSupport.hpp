#pragma once

#include "ModelTestSupport.hpp"

#include "support/BareMetadata.hpp"
#include "support/Printers.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

// Queued files of every kind for the tests of the edits, and a model to edit them in.
namespace tessary::EditingTestSupport {

inline CollectionMetadata series(std::string title, std::optional<std::string> tmdb = std::nullopt) {
    CollectionMetadata collection{.isFilmCollection = false, .title = std::move(title)};
    collection.externalIDs.tmdb = std::move(tmdb);
    return collection;
}

inline MediaMetadata episode(std::optional<CollectionMetadata> collection, std::optional<std::int64_t> season,
                             std::int64_t number = 1) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::episode();
    metadata.collection = std::move(collection);
    if (season) {
        metadata.season = SeasonMetadata{.number = *season, .title = "Season " + std::to_string(*season)};
    }
    metadata.item.title = "Episode " + std::to_string(number);
    metadata.item.episodeNumber = number;
    return metadata;
}

using testing::film;

inline QueuedFileItem queued(const std::string& name, MediaMetadata metadata,
                             QueuedFileStatus status = QueuedFileStatus::ready) {
    QueuedFileItem item = QueuedFileItem::added("/media/" + name + ".mkv", std::move(metadata));
    item.status = status;
    return item;
}

// A file whose last save failed, with its error texts. It was read before it
// was saved, so it holds a (bare) structure.
inline QueuedFileItem failed(const std::string& name, MediaMetadata metadata,
                             QueuedFileStatus status = QueuedFileStatus::failed) {
    QueuedFileItem item = queued(name, std::move(metadata), status);
    item.parsedMKV = MatroskaFile{};
    item.errorTitle = "Couldn't save";
    item.errorMessage = "The disk is full.";
    item.errorTechnicalDetails = "ENOSPC";
    return item;
}

// A model over folders of the test's own, its start-up work done.
struct EditingModel {
    testing::ScratchFolder folder;
    std::unique_ptr<TessaryModel> model = std::make_unique<TessaryModel>(ModelTestSupport::setupIn(folder));

    EditingModel() { EXPECT_TRUE(ModelTestSupport::settled(*model)); }

    [[nodiscard]] const QueuedFileItem& at(std::size_t index) const { return model->items().at(index); }
};

} // namespace tessary::EditingTestSupport
