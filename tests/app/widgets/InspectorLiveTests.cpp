/*
 * Runs the whole inspector pane over a model that reads copied sample files, looks films up on a
 * local fake server and saves through scripted services. A typical test drops a file, opens a pane
 * on it, clicks a control and waits for the model to reach a state, then compares the cards with
 * the model. Reads, look-ups and saves end later than the call that starts them, so the waits
 * between the steps are part of each flow. Opening files in the desktop is recorded instead of
 * done.
 */
#include "app/model/SavingTestSupport.hpp"
#include "support/FakeServer.hpp"
#include "support/ScriptedDialogs.hpp"
#include "support/TabChain.hpp"
#include "support/Settling.hpp"
#include "support/TestData.hpp"

#include "widgets/inspector/InspectorBannerCards.hpp"
#include "widgets/inspector/InspectorFooter.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/inspector/WriteSummaryCard.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include "EBML/MatroskaError.hpp"
#include "Model/ByteCountText.hpp"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

// The inspector over a real model: committed MKVs copied to a scratch folder,
// real reads, saves and previews, and TMDB answered by a fake server on 127.0.0.1.
namespace tessary {
namespace {

using namespace std::chrono_literals;
using namespace SavingTestSupport;
using ModelTestSupport::waitUntil;
using testing::FakeServer;
using testing::FakeServerOptions;
using Action = MatchBannerButton::Action;

// Builds a fresh folder, server and model for each test. drop brings in a file and returns its id,
// show opens a pane on that id, and card fetches one typed card from the pane.
class InspectorLive : public ::testing::Test {
protected:
    void SetUp() override {
        // The answers are copied to the scratch folder so that a test can add one of its own
        // without touching the committed set.
        std::filesystem::copy(TestData::path("tmdb"), folder / "answers");
        server = std::make_unique<FakeServer>(FakeServerOptions{.fixtures = folder / "answers"});
        TessaryModelSetup setup = ModelTestSupport::setupIn(folder);
        setup.builtInKey = TMDBKey::parse(ModelTestSupport::validKey);
        // Both base addresses lead to the fake server, so neither searches nor images go out to
        // the real service.
        setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server->url("/3/"), .imageBaseURL = server->url("/t/p/")};
        setup.savingServices = services;
        model = std::make_unique<TessaryModel>(setup);
        // The model has to come to rest before its settings are changed, so that the start-up work
        // is over.
        ASSERT_TRUE(ModelTestSupport::settled(*model));
        model->settings().setLookUpSkipMarkers(false);
    }
    // Copies a committed sample to the path, drops it and waits until it is read.
    UUID drop(const std::filesystem::path& relative, const char* sample = "ffmpeg-cues.mkv") {
        const auto path = folder / "library" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(TestData::path(sample), path);
        model->addURLs({path});
        // The file may not be in the list yet when the first check runs, so the search result is
        // compared with the end before its status is read.
        EXPECT_TRUE(waitUntil([&] {
            const auto found = std::ranges::find(model->items(), path, &QueuedFileItem::url);
            return found != model->items().end() && found->status == QueuedFileStatus::ready;
        }));
        // A ready status can come before the work that follows a read has ended, so the second
        // wait lets that finish as well.
        EXPECT_TRUE(ModelTestSupport::settled(*model));
        return std::ranges::find(model->items(), path, &QueuedFileItem::url)->id;
    }
    // Searches anew on each call, so a test sees the state of that moment. The id must belong to a
    // file that is in the list.
    const QueuedFileItem& item(const UUID& id) const { return *std::ranges::find(model->items(), id, &QueuedFileItem::id); }
    std::unique_ptr<InspectorPane> show(const UUID& id) {
        // The pane gets the recording desktop, which is how the tests learn what a reveal button
        // asked for.
        auto pane = std::make_unique<InspectorPane>(*model, id, InspectorPaneSetup{.cards = appInspectorCards(), .desktop = desktop});
        pane->resize(900, 1400);
        // Showing the window makes isVisible meaningful in the tests below.
        pane->show();
        return pane;
    }
    template <class Card> Card& card(const InspectorPane& pane, InspectorCardID id) {
        auto* found = dynamic_cast<Card*>(pane.card(id));
        EXPECT_NE(found, nullptr) << cardName(id);
        return *found;
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // model goes before the desktop, services, server and folder it works with.
    testing::ScratchFolder folder;
    std::unique_ptr<FakeServer> server;
    std::shared_ptr<ScriptedSavingServices> services = std::make_shared<ScriptedSavingServices>(folder / "journal");
    std::shared_ptr<testing::RecordingDesktop> desktop = std::make_shared<testing::RecordingDesktop>();
    std::unique_ptr<TessaryModel> model;
};

// Takes the expected numbers from mkvmerge, which reads the same file independently, and compares
// them with the header's subtitle.
TEST_F(InspectorLive, HeaderAgreesWithMkvmerge) {
    const UUID id = drop("Heat (1995)/Heat (1995).mkv", "mkvmerge-full.mkv");
    const auto pane = show(id);
    const std::filesystem::path path = item(id).url;

    QProcess mkvmerge;
    mkvmerge.start("mkvmerge", {"-J", QString::fromStdString(path.string())});
    ASSERT_TRUE(mkvmerge.waitForFinished(30000));
    const QJsonObject info = QJsonDocument::fromJson(mkvmerge.readAllStandardOutput()).object();
    const auto tracks = info["tracks"].toArray().size();
    qint64 chapters = 0;
    // An edition holds its own count of chapters, so a file with two editions of 3 and 4 entries
    // would give 7.
    for (const auto& edition : info["chapters"].toArray()) chapters += edition.toObject()["num_entries"].toInteger();
    const QString title = info["container"].toObject()["properties"].toObject()["title"].toString();

    const QString subtitle = card<InspectorHeaderCard>(*pane, InspectorCardID::header).subtitle().text();
    EXPECT_TRUE(subtitle.startsWith(QString::fromStdString(ByteCountText::fileStyle(std::filesystem::file_size(path)))))
        << subtitle.toStdString();
    // The plural ending is worked out here as well, so a single track must read "1 track".
    EXPECT_TRUE(subtitle.contains(QStringLiteral("%1 track%2").arg(tracks).arg(tracks == 1 ? "" : "s")));
    // The header leaves the chapters out altogether when there are none and does not say "0
    // chapters", so both branches are checked.
    if (chapters > 0) {
        EXPECT_TRUE(subtitle.contains(QStringLiteral("%1 chapter%2").arg(chapters).arg(chapters == 1 ? "" : "s")));
    } else {
        EXPECT_FALSE(subtitle.contains("chapter"));
    }
    if (!title.isEmpty()) {
        EXPECT_TRUE(subtitle.contains(QStringLiteral("Current title: \u201C%1\u201D").arg(title)));
    }
    EXPECT_TRUE(subtitle.endsWith("Video and audio stay untouched"));
    EXPECT_EQ(card<InspectorHeaderCard>(*pane, InspectorCardID::header).fileName().text(), "Heat (1995).mkv");
}

TEST_F(InspectorLive, LookUpShowsLookingUpThenTheMatch) {
    // Has to come before the drop. Otherwise the file would be looked up on arrival and the banner
    // would not start in its first state.
    model->settings().setLookupOnAdd(false);
    const UUID id = drop("Films/The Matrix (1999)/The Matrix (1999).mkv");
    const auto pane = show(id);
    auto& banner = card<InspectorMatchCard>(*pane, InspectorCardID::match);
    EXPECT_EQ(banner.view().bannerCase, MatchBannerCase::notLookedUp);
    EXPECT_EQ(banner.text().text(), "Using details from the file name and existing tags.");

    // Collects the banner's state at each change of the items. The looking-up state may be over
    // too soon for a wait that merely polls.
    std::vector<MatchBannerCase> seen;
    QObject::connect(model.get(), &TessaryModel::itemsChanged, pane.get(), [&] { seen.push_back(banner.view().bannerCase); });
    ASSERT_TRUE(banner.button(Action::lookUp).isEnabled());
    banner.button(Action::lookUp).click();
    ASSERT_TRUE(waitUntil([&] { return banner.view().bannerCase == MatchBannerCase::matched; }));
    // Checks that the state occurred at some point, not how often or where in the sequence.
    EXPECT_NE(std::ranges::find(seen, MatchBannerCase::lookingUp), seen.end());
    EXPECT_TRUE(banner.text().text().startsWith("The Matrix (1999) \u00B7 TMDB 603")) << banner.text().text().toStdString();
    EXPECT_TRUE(banner.button(Action::refresh).isVisible());
}

TEST_F(InspectorLive, UseThisMatchAcceptsTheSuggestion) {
    // The path of the file below carries no year, so its search asks for the title alone. The
    // answer for the title with a year is reused under that name.
    std::filesystem::copy_file(folder / "answers" / "search_movie__the-matrix__1999.json",
                               folder / "answers" / "search_movie__the-matrix.json");
    const UUID id = drop("Films/The Matrix/The Matrix.mkv");
    // Without a year the title is not taken as certain, and the file waits for the user's
    // decision. The look-up must be over too, or the button could still be disabled.
    ASSERT_TRUE(waitUntil([&] { return !model->isLookingUp() && item(id).matchStatus.isCheckMatch(); }));
    const auto pane = show(id);
    auto& banner = card<InspectorMatchCard>(*pane, InspectorCardID::match);
    EXPECT_TRUE(banner.suggested().text().startsWith("Suggested: The Matrix (1999)"));
    ASSERT_TRUE(banner.button(Action::useThisMatch).isEnabled());
    banner.button(Action::useThisMatch).click();
    ASSERT_TRUE(waitUntil([&] { return banner.view().bannerCase == MatchBannerCase::matched; }));
    EXPECT_EQ(item(id).matchStatus.asMatched()->tmdbID, 603);
    // Once accepted, the film is no longer a suggestion, so that line has to leave the banner.
    EXPECT_FALSE(banner.suggested().isVisibleTo(&banner));
}

TEST_F(InspectorLive, SaveThisFileWritesAndTheFinishedBannerRevealsIt) {
    const UUID id = drop("Heat (1995)/Heat (1995).mkv");
    const auto pane = show(id);
    model->updateMetadata(id, MetadataFieldKey::title, [](MediaMetadata& m) { m.item.title = "Heat"; });
    ASSERT_TRUE(pane->footer().saveButton().isEnabled());
    pane->footer().saveButton().click();
    // Checked straight after the click, with no wait in between, so a second click cannot start
    // another save.
    EXPECT_FALSE(pane->footer().saveButton().isEnabled()) << "disabled while the batch writes";
    ASSERT_TRUE(waitUntil([&] { return item(id).status == QueuedFileStatus::finished; }));
    // The file is finished before the batch is, and the footer's button depends on the batch.
    ASSERT_TRUE(waitUntil([&] { return !model->isWritingBatch(); }));
    EXPECT_EQ(services->writtenMetadata().size(), 1U);

    auto& finished = card<InspectorFinishedCard>(*pane, InspectorCardID::finished);
    EXPECT_TRUE(finished.isVisible());
    EXPECT_TRUE(finished.title().text().startsWith("Saved and verified in "));
    EXPECT_TRUE(pane->footer().saveButton().isEnabled()) << "a finished file can be saved again";
    finished.reveal().click();
    // Compares the whole list, so a second reveal would fail as well as a wrong path.
    EXPECT_EQ(desktop->revealed, std::vector<std::filesystem::path>{item(id).url});
}

TEST_F(InspectorLive, SaveAsNewCopyIsStoredAndRebuildsTheSummary) {
    const UUID id = drop("Heat (1995)/Heat (1995).mkv");
    const auto pane = show(id);
    // The first preview has to exist before the builds are counted. Otherwise its own late arrival
    // could pass for the rebuild expected below.
    ASSERT_TRUE(waitUntil([&] { return model->previews().contains(id); }));
    const auto builds = services->previewCount();
    auto& summary = card<WriteSummaryCard>(*pane, InspectorCardID::whatWillBeWritten);
    EXPECT_FALSE(summary.view().waiting);

    // Qt sends activated when a user picks an entry and not when code sets the index, so the
    // signal is sent by hand. Index 1 is the entry for a new copy.
    emit pane->footer().saveMode().activated(1);
    EXPECT_EQ(pane->footer().modeLabel().text(), "Save as a new copy:");
    EXPECT_EQ(pane->footer().explanation().text(),
              "Creates a copy with the new details beside the original \u00B7 original file is never touched");
    ASSERT_TRUE(waitUntil([&] { return services->previewCount() > builds; }));

    // Opens the settings file separately, which shows that the choice reached the disk and not
    // just the model's memory.
    QSettings stored(QString::fromStdString((folder / "config" / "Tessary.conf").string()), QSettings::IniFormat);
    EXPECT_EQ(stored.value(TessarySettings::saveModeKey).toString(), "newCopy");
}

TEST_F(InspectorLive, AFailedSaveShowsTheErrorCopiesItsDetailsAndTriesAgain) {
    const UUID id = drop("Heat (1995)/Heat (1995).mkv");
    const auto pane = show(id);
    // The error is set up before the click and meets one write. The second attempt below goes
    // through without further scripting.
    services->script(throwing(MatroskaError::ioError("The disk is full.")));
    pane->footer().saveButton().click();
    // Waits for the batch as well as the file, since trying again is not possible while a batch is
    // still writing.
    ASSERT_TRUE(waitUntil([&] { return item(id).status == QueuedFileStatus::failed && !model->isWritingBatch(); }));

    auto& error = card<InspectorErrorCard>(*pane, InspectorCardID::error);
    EXPECT_TRUE(error.isVisible());
    EXPECT_EQ(error.title().text().toStdString(), *item(id).errorTitle);
    ASSERT_TRUE(error.copyDetails().isVisible());
    error.copyDetails().click();
    // The copied text starts with the file's name on a line of its own, and the technical details
    // follow it.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "Heat (1995).mkv\n" + *item(id).errorTechnicalDetails);
    error.reveal().click();
    EXPECT_EQ(desktop->revealed, std::vector<std::filesystem::path>{item(id).url});

    ASSERT_TRUE(error.tryAgain().isEnabled());
    error.tryAgain().click();
    ASSERT_TRUE(waitUntil([&] { return item(id).status == QueuedFileStatus::finished && !model->isWritingBatch(); }));
    // The failed attempt counts as a write too, so one failure and one success make two.
    EXPECT_EQ(services->writtenMetadata().size(), 2U);
    EXPECT_TRUE(error.isHidden());
}

// Nothing of a file that could not be read is known: it can be neither edited
// nor saved until it reads.
TEST_F(InspectorLive, AFileThatCouldNotBeReadIsNeitherEditedNorSaved) {
    // The text stands in for a video under a proper file name, so the file is accepted and then
    // fails while it is read. The drop helper cannot be used here, because it waits for a ready
    // file.
    const auto path = folder.write("library/Broken (2001).mkv", "this is not a Matroska file");
    model->addURLs({path});
    ASSERT_TRUE(waitUntil([&] {
        return !model->items().empty() && model->items().front().status == QueuedFileStatus::failed;
    }));
    ASSERT_TRUE(ModelTestSupport::settled(*model));
    const UUID id = model->items().front().id;
    const auto pane = show(id);
    ASSERT_TRUE(testing::windowSettled(*pane, model.get()));

    auto& error = card<InspectorErrorCard>(*pane, InspectorCardID::error);
    EXPECT_EQ(error.title().text(), "Couldn't read this file");
    // There is no save to repeat for a file that was not read, unlike in the failed save above.
    EXPECT_FALSE(error.tryAgain().isEnabled());
    EXPECT_FALSE(pane->footer().saveButton().isEnabled());
    for (const InspectorCardID form : {InspectorCardID::details, InspectorCardID::synopsis}) {
        // Goes through all widgets below the two cards and picks those that can take the focus.
        // Labels and plain containers are passed over, as they may stay enabled.
        for (const QWidget* field : pane->card(form)->findChildren<QWidget*>()) {
            // The calendar popover is a window of its own, opened only by its disabled button.
            if (field->focusPolicy() != Qt::NoFocus && field->window() == pane->window()) {
                EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
            }
        }
    }
    // An edit that reaches it all the same (one shared by its folder or series)
    // leaves it unread, so the toolbar's save does not take it either.
    model->updateMetadata(id, MetadataFieldKey::title, [](MediaMetadata& m) { m.item.title = "Broken"; });
    // An edit makes a file with a failed save ready again, but here there is nothing to save, so
    // the status has to stay.
    EXPECT_EQ(item(id).status, QueuedFileStatus::failed);
    EXPECT_TRUE(model->readyItems().empty());
}

// A name that is not UTF-8 is read as Windows-1252 for the guessed details, and the header says so.
TEST_F(InspectorLive, TheHeaderSaysWhenANameIsNotUTF8) {
    const UUID plain = drop("Heat (1995)/Heat (1995).mkv");
    // The byte E9 is é in Windows-1252. Followed by a space it is no valid UTF-8, so both the
    // folder and the file carry a name that needs the fallback.
    const UUID latin = drop("Caf\xE9 (1999)/Caf\xE9 (1999).mkv");
    // The guessed title is proper UTF-8 by now, although the name on disk keeps its single byte.
    EXPECT_EQ(item(latin).metadata.item.title, "Caf\u00E9");
    auto pane = show(latin);
    ASSERT_TRUE(testing::windowSettled(*pane, model.get()));
    const QLabel& note = card<InspectorHeaderCard>(*pane, InspectorCardID::header).nameNote();
    EXPECT_TRUE(note.isVisible());
    EXPECT_EQ(note.text(), "This file's name and a folder name above it aren't UTF-8, so Tessary read them as "
                           "Windows-1252 to guess its details.");
    // Assigning the new pane destroys the first one together with its header, so the label held
    // above must not be used from here on.
    pane = show(plain);
    ASSERT_TRUE(testing::windowSettled(*pane, model.get()));
    EXPECT_FALSE(card<InspectorHeaderCard>(*pane, InspectorCardID::header).nameNote().isVisible());
}

// Compares the addresses of the cards before and after an edit. A rebuilt card would lose its
// focus, cursor and scroll position while the user types.
TEST_F(InspectorLive, AChangeOfTheShownFileKeepsEveryCardWidget) {
    const UUID id = drop("Heat (1995)/Heat (1995).mkv");
    const auto pane = show(id);
    std::map<InspectorCardID, InspectorCard*> before;
    for (const auto card : pane->shownCards()) before[card] = pane->card(card);
    model->updateMetadata(id, MetadataFieldKey::title, [](MediaMetadata& m) { m.item.title = "Heat (Extended)"; });
    // The pane may react to the edit later than the call, so the comparison waits for that to be
    // over.
    ASSERT_TRUE(ModelTestSupport::settled(*model));
    for (const auto& [id2, widget] : before) EXPECT_EQ(pane->card(id2), widget) << cardName(id2);
}

// Every control of the pane can be found by tests and named by assistive technology.
TEST_F(InspectorLive, EveryControlHasAnObjectNameAndAnAccessibleName) {
    const UUID id = drop("Heat (1995)/Heat (1995).mkv");
    // The failure and its details bring up the error card, so its buttons are among the controls
    // that get checked.
    model->modifyItem(id, [](QueuedFileItem& file) {
        file.status = QueuedFileStatus::failed;
        file.errorTechnicalDetails = "detail";
    });
    const auto pane = show(id);
    // The summary card waits for its preview, and what it shows in the meantime may differ from
    // what it shows in the end.
    ASSERT_TRUE(waitUntil([&] { return model->previews().contains(id); }));
    ASSERT_TRUE(testing::windowSettled(*pane, model.get()));
    std::size_t controls = 0;
    for (QWidget* widget : pane->findChildren<QWidget*>()) {
        // Takes just what a user could reach with the keyboard: widgets that are visible within
        // the pane and accept the focus.
        if (!widget->isVisibleTo(pane.get()) || widget->focusPolicy() == Qt::NoFocus) continue;
        if (qobject_cast<QAbstractScrollArea*>(widget) != nullptr) continue;
        ++controls;
        EXPECT_FALSE(widget->objectName().isEmpty()) << widget->metaObject()->className();
        EXPECT_FALSE(testing::spokenName(widget).isEmpty()) << widget->objectName().toStdString();
    }
    // Without a lower bound the test would pass if the loop found no controls at all.
    EXPECT_GE(controls, 8U);
}

} // namespace
} // namespace tessary
