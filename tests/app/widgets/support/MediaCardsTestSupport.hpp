/*
 * Runs a live model and one inspector pane over a scratch folder, and lets a test act on the
 * pane's cards while sheets and dialogs answer without a user. A test queues a film, shows a pane
 * for the returned id, fetches a card from that pane, and waits with idle() or saved() before it
 * reads results. Drags are sent as Qt events straight to a widget. Written pictures are measured
 * by external tools, so the check does not rest on the program's own decoding.
 */
#pragma once

#include "app/model/SavingTestSupport.hpp"
#include "support/ExternalTool.hpp"
#include "support/FakeServer.hpp"
#include "app/widgets/support/ScriptedDialogs.hpp"

#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/media/ArtworkPictureLoads.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include "Matroska/MatroskaParser.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

// The media cards' tests: a real model over scratch folders, the real tagging
// service, the fake SkipDB on 127.0.0.1, and the inspector pane showing one
// file with recording sheets and scripted dialogs.
namespace tessary::MediaCardsTestSupport {

namespace fs = std::filesystem;

// Sheets that record what the cards asked for.
class RecordingSheets final : public InspectorSheets {
public:
    // A request for this sheet leaves no record, and its callback never runs, unlike those of the
    // two sheets below.
    void openMatchSheet(QWidget*, TessaryModel&, const UUID&, MatchSheetMode, std::function<void()>) override {}
    void openArtworkPicker(QWidget*, TessaryModel&, const UUID&, const std::string& tabID,
                           std::function<void()> dismissed) override {
        pickerTabs.push_back(tabID);
        // Runs before the call returns, so the card sees its sheet close at once; the tab is
        // recorded first so that the callback already finds it.
        dismissed();
    }
    // The callback that would take a finished crop is dropped: a crop ends as dismissed, with the
    // pending picture kept for the test.
    void openCropSheet(QWidget*, const PendingCropArtwork& pending, std::function<void(const ArtworkAsset&)>,
                       std::function<void()> dismissed) override {
        crops.push_back(pending);
        dismissed();
    }
    std::vector<std::string> pickerTabs;
    std::vector<PendingCropArtwork> crops;
};

struct MediaCardsTest : ::testing::Test {
    MediaCardsTest() {
        TessaryModelSetup setup = ModelTestSupport::setupIn(folder);
        // The server is a member, so it already exists here; its address has to be in the setup
        // before the model is made from it.
        setup.skipDBBaseURL = server.url("/");
        model = std::make_unique<TessaryModel>(setup);
        EXPECT_TRUE(ModelTestSupport::settled(*model));
        // These three start switched off; a test that depends on one turns it on itself.
        model->settings().setWriteSidecarArtwork(false);
        model->settings().setWriteSidecarNFO(false);
        model->settings().setLookUpSkipMarkers(false);
    }
    ~MediaCardsTest() override {
        // The pane refers to the model, so it goes first. Jobs still running then end while the
        // model, server and folder exist.
        pane.reset();
        idle();
    }

    // A copy of a committed sample, read as the queue reads it, as a film.
    UUID addFilm(const std::string& title, const std::string& sample) {
        const fs::path video = folder / title / (title + ".mkv");
        fs::create_directories(video.parent_path());
        // Throws if the target exists, so a title can be used once per test.
        fs::copy_file(TestData::path(sample), video);
        QueuedFileItem item = SavingTestSupport::readyFile(video, MatroskaParser::parse(video, ClusterScan::automatic));
        item.metadata.kind = MediaKind::film();
        const UUID id = item.id;
        model->appendItems({std::move(item)});
        return id;
    }
    const QueuedFileItem& item(const UUID& id) const {
        // The id must be that of a queued file, as the search result is dereferenced directly. The
        // reference points into the model's own list, so take it afresh after the list changes.
        return *std::ranges::find(model->items(), id, &QueuedFileItem::id);
    }
    InspectorPane& show(const UUID& id) {
        // Replaces the pane of an earlier call, which ends the cards fetched from it.
        pane = std::make_unique<InspectorPane>(*model, id,
                                               InspectorPaneSetup{.cards = appInspectorCards(), .sheets = sheets, .dialogs = dialogs});
        pane->resize(720, 1400);
        pane->show();
        return *pane;
    }
    template <class Card> Card& card(InspectorCardID id) {
        // Needs a pane from show(). A missing card and a card of another class both come out as
        // null and fail the expectation.
        auto* found = dynamic_cast<Card*>(pane->card(id));
        EXPECT_NE(found, nullptr);
        return *found;
    }
    fs::path write(const std::string& name, const Bytes& bytes) {
        const fs::path path = folder / "drops" / name;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the returned path names a
        // fully written file. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    fs::path write(const std::string& name, const std::string& text) { return write(name, Bytes(text.begin(), text.end())); }
    // Picture loads have a count of their own, so a model without running work is not enough.
    bool idle() const {
        return ModelTestSupport::waitUntil(
            [&] { return model->runningWorkCount() == 0 && ArtworkPictureLoads::of(*model).runningCount() == 0; },
            std::chrono::seconds(60));
    }
    bool saved(const UUID& id) const {
        // The status is read only after the wait has succeeded; a timeout and a file that ended in
        // another status both give false.
        model->tagItem(id);
        return ModelTestSupport::waitUntil(
                   [&] { return !model->isWritingBatch() && model->runningWorkCount() == 0; }, std::chrono::seconds(60)) &&
               item(id).status == QueuedFileStatus::finished;
    }

    // Members are destroyed in reverse order, so the folder and the server outlive the model that
    // uses them.
    testing::ScratchFolder folder;
    testing::FakeServer server;
    std::unique_ptr<TessaryModel> model;
    std::shared_ptr<RecordingSheets> sheets = std::make_shared<RecordingSheets>();
    std::shared_ptr<testing::ScriptedDialogs> dialogs = std::make_shared<testing::ScriptedDialogs>();
    std::unique_ptr<InspectorPane> pane;
};

// A drag of files entering the widget; whether it was taken.
inline bool dragEnter(QWidget* target, const std::vector<fs::path>& files, QMimeData& data) {
    QList<QUrl> urls;
    for (const auto& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that a true result comes from a handler that took the drag.
    enter.setAccepted(false);
    QApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}

// A drag entering the widget and dropped there; whether the drop was taken.
inline bool drop(QWidget* target, const std::vector<fs::path>& files) {
    QMimeData data;
    // Qt delivers a drop to the widget that accepted the enter before it, so a refused enter ends
    // here. Both events use the same data, which must outlive them.
    if (!dragEnter(target, files, data)) return false;
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// Reaches a widget only after an accepted dragEnter(), because Qt sends the leave to the drag's
// current target.
inline void leave(QWidget* target) {
    QDragLeaveEvent event;
    QApplication::sendEvent(target, &event);
}

// The pixel size of a JPEG file as djpeg decodes it ("1000x1500").
inline std::string djpegSize(const fs::path& file) {
    const auto [width, height] = ExternalTool::jpegSize(file);
    return std::to_string(width) + "x" + std::to_string(height);
}

// The pixel size of a PNG file as pngcheck reads it ("1000x1000").
inline std::string pngcheckSize(const fs::path& file) {
    const auto result = ExternalTool::run("pngcheck", {file.string()});
    // Takes the text between the bracket and the next comma: "(1000x1000, ..." gives "1000x1000".
    // Without a bracket the whole output is returned, so a failed comparison shows what the tool
    // said.
    const auto open = result.output.find('(');
    const auto comma = result.output.find(',', open);
    return open == std::string::npos ? result.output : result.output.substr(open + 1, comma - open - 1);
}

} // namespace tessary::MediaCardsTestSupport
