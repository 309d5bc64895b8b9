#include "support/ShellTestSupport.hpp"

#include "support/ChildProcessSupport.hpp"
#include "support/FakeServer.hpp"
#include "widgets/shell/SingleInstance.hpp"
#include "widgets/shell/TeardownDeadline.hpp"
#include "widgets/shell/TerminationSignals.hpp"

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using ShellTestSupport::ShellHarness;
using ModelTestSupport::waitUntil;

bool finished(const ShellHarness& harness, const UUID& id) {
    return harness.saving.item(id).status == QueuedFileStatus::finished;
}

TEST(ShellQuit, ClosingAsksOnlyForTheLastVisibleWindowWhileSaving) {
    ShellHarness harness;
    QMainWindow* first = harness.shell->openMainWindow();
    QMainWindow* second = harness.shell->openMainWindow();
    const UUID id = harness.queueFile("Film (2020).mkv");
    ASSERT_TRUE(harness.startHeldSave(id));

    QPointer<QMainWindow> closed(second);
    EXPECT_TRUE(second->close());
    ShellHarness::settle();
    EXPECT_TRUE(harness.dialogs.alerts.empty());
    EXPECT_TRUE(closed.isNull());

    EXPECT_FALSE(first->close());
    ASSERT_EQ(harness.dialogs.alerts.size(), 1U);
    EXPECT_EQ(harness.dialogs.alerts[0].title, QStringLiteral("Carry on saving with the window closed?"));
    EXPECT_EQ(harness.dialogs.alerts[0].buttons,
              (QStringList{QStringLiteral("Hide Window"), QStringLiteral("Quit"), QStringLiteral("Cancel")}));
    // Asked again while the sheet is up: no second sheet.
    EXPECT_FALSE(first->close());
    EXPECT_EQ(harness.dialogs.alerts.size(), 1U);
    harness.answerAlert(2);
    EXPECT_TRUE(first->isVisible());

    harness.saving.services->writeGate.open();
    ASSERT_TRUE(harness.saving.batchEnds());
    EXPECT_EQ(harness.terminations, 0);
}

TEST(ShellQuit, HiddenWindowKeepsTheSaveGoingAndASecondLaunchBringsItBackWithItsFile) {
    ShellHarness harness;
    QMainWindow* window = harness.shell->openMainWindow();
    const UUID id = harness.queueFile("Film (2020).mkv");
    ASSERT_TRUE(harness.startHeldSave(id));

    ASSERT_FALSE(window->close());
    harness.answerAlert(0); // Hide Window; no tray here: minimised
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(harness.shell->quitFlow().hiddenWindows().size(), 1U);

    harness.saving.services->writeGate.open();
    ASSERT_TRUE(harness.saving.batchEnds());
    EXPECT_TRUE(finished(harness, id));
    EXPECT_EQ(harness.terminations, 0);

    // A later launch hands over its file through the instance's socket.
    SingleInstanceServer server;
    const QString name = QString::fromStdString((harness.saving.folder / "instance.socket").string());
    ASSERT_TRUE(server.listen(name));
    QObject::connect(&server, &SingleInstanceServer::launched, harness.shell.get(),
                     [&](const std::vector<std::filesystem::path>& paths) { harness.shell->openFiles(paths); });
    const auto second = harness.saving.folder / "Second (2021).mkv";
    std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), second);
    auto sent = std::async(std::launch::async, [&] { return SingleInstance::forward(name, {second}); });
    ASSERT_TRUE(waitUntil([&] { return harness.saving.model->items().size() == 2; }));
    EXPECT_TRUE(sent.get());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(harness.shell->quitFlow().hiddenWindows().empty());
}

TEST(ShellQuit, QuitWhileSavingWaitsForTheFileAndIgnoresQuitsAndClosesMeanwhile) {
    ShellHarness harness;
    QMainWindow* window = harness.shell->openMainWindow();
    const UUID first = harness.queueFile("A (2020).mkv");
    const UUID second = harness.queueFile("B (2021).mkv");
    harness.saving.services->writeGate.close();
    harness.saving.model->tagAllReady();
    ASSERT_TRUE(waitUntil([&] { return harness.saving.services->writeGate.waiting() == 1; }));

    harness.shell->action(QStringLiteral("quitAction"))->trigger();
    ASSERT_EQ(harness.dialogs.alerts.size(), 1U);
    EXPECT_EQ(harness.dialogs.alerts[0].title, QStringLiteral("Quit and stop saving?"));
    EXPECT_EQ(harness.dialogs.alerts[0].style, AlertRequest::Style::warning);
    harness.answerAlert(0);
    EXPECT_EQ(harness.saving.model->batchStatusText(), "Stopping after this file…");

    harness.shell->action(QStringLiteral("quitAction"))->trigger();
    EXPECT_FALSE(window->close());
    EXPECT_EQ(harness.dialogs.alerts.size(), 1U);
    EXPECT_EQ(harness.terminations, 0);

    harness.saving.services->writeGate.open();
    ASSERT_TRUE(waitUntil([&] { return harness.terminations == 1; }));
    EXPECT_TRUE(finished(harness, first));
    EXPECT_EQ(harness.saving.item(second).status, QueuedFileStatus::ready);
    EXPECT_FALSE(harness.saving.model->isStoppingForQuit());
}

TEST(ShellQuit, CancelledQuitLeavesTheSaveAlone) {
    ShellHarness harness;
    harness.shell->openMainWindow();
    const UUID id = harness.queueFile("A (2020).mkv");
    ASSERT_TRUE(harness.startHeldSave(id));
    harness.shell->requestQuit();
    harness.answerAlert(std::nullopt); // Escape
    EXPECT_FALSE(harness.saving.model->isStoppingBatch());
    harness.saving.services->writeGate.open();
    ASSERT_TRUE(harness.saving.batchEnds());
    EXPECT_EQ(harness.terminations, 0);
}

TEST(ShellQuit, QuitWhileOnlySendingToPlexStopsTheSendsAndQuitsAtOnce) {
    ShellHarness harness;
    harness.shell->openMainWindow();
    int stopped = 0;
    harness.saving.model->addPlexWindowSend(UUID::random(), [&] { ++stopped; });
    harness.shell->requestQuit();
    ASSERT_EQ(harness.dialogs.alerts.size(), 1U);
    EXPECT_EQ(harness.dialogs.alerts[0].title, QStringLiteral("Quit and stop sending to Plex?"));
    harness.answerAlert(0);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(harness.terminations, 1);
}

TEST(ShellQuit, TerminationSignalWhileSavingLetsTheFileFinishFirst) {
    ShellHarness harness;
    harness.shell->openMainWindow();
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, harness.shell.get(),
                     [&] { harness.shell->requestQuit(true); });
    const UUID id = harness.queueFile("A (2020).mkv");
    ASSERT_TRUE(harness.startHeldSave(id));

    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return harness.shell->quitFlow().isWaitingToTerminate(); }));
    EXPECT_TRUE(harness.dialogs.alerts.empty());
    EXPECT_EQ(harness.terminations, 0);
    harness.saving.services->writeGate.open();
    ASSERT_TRUE(waitUntil([&] { return harness.terminations == 1; }));
    EXPECT_TRUE(finished(harness, id));
}

// A drop read faster than the windows show it: the read files are shown a few at
// a time, each turn of the event loop, so a termination signal that arrives
// meanwhile is served once the file being shown is, not after the backlog.
TEST(ShellQuit, TerminationWhileAQueueIsReadIsServedBetweenFilesShown) {
    // The read files are taken once the last is read, one a slice: however fast
    // the machine, the whole drop is a backlog when the signal comes.
    ShellHarness harness({}, [](TessaryModelSetup& setup) {
        setup.intakePace = {.slice = std::chrono::milliseconds(0), .readBeat = std::chrono::hours(1)};
    });
    const std::filesystem::path drop = harness.saving.folder.folder("drop");
    constexpr int files = 150;
    for (int episode = 1; episode <= files; ++episode) {
        std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"),
                                   drop / ("Show - S01E" + std::to_string(1000 + episode).substr(1) + ".mkv"));
    }
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, harness.shell.get(),
                     [&] { harness.shell->requestQuit(true); });
    // The changes of the queue that showed read files before the termination; the
    // signal comes while the second is shown.
    int shown = 0;
    QObject::connect(harness.saving.model.get(), &TessaryModel::itemsChanged, harness.shell.get(), [&] {
        const auto isReady = [](const QueuedFileItem& item) { return item.status == QueuedFileStatus::ready; };
        if (harness.terminations > 0 || std::ranges::none_of(harness.saving.model->items(), isReady)) {
            return; // the drop's first guesses, or after the end
        }
        ++shown;
        if (shown == 2) {
            ASSERT_EQ(std::raise(SIGTERM), 0);
        }
    });
    harness.saving.model->addURLs({drop});
    ASSERT_TRUE(waitUntil([&] { return harness.terminations == 1; }));
    // Served within a few turns of the signal, not after the backlog of files.
    EXPECT_LE(shown, 4);
}

// A lookup whose server never answers holds neither the quit nor the teardown:
// the quit waits for the file being saved alone, and the model's workers end at
// once when it goes.
TEST(ShellQuit, TerminationWhileALookupHangsWaitsOnlyForTheFileBeingSaved) {
    testing::FakeServer server(testing::FakeServerOptions{
        .responder = [](const testing::LoggedRequest&) {
            return std::optional(testing::ScriptedAnswer{.body = "{}", .holdUntilReleased = true});
        }});
    ShellHarness harness({}, [&](TessaryModelSetup& setup) {
        setup.builtInKey = TMDBKey::parse(ModelTestSupport::validKey);
        setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server.url("/3/"), .imageBaseURL = server.url("/t/p/")};
    });
    harness.shell->openMainWindow();
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, harness.shell.get(),
                     [&] { harness.shell->requestQuit(true); });
    const UUID saved = harness.queueFile("A (2020).mkv");
    const UUID looked = harness.queueFile("B (2021).mkv");
    harness.saving.model->performLookup({looked}, false, false, {});
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(harness.startHeldSave(saved));

    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return harness.shell->quitFlow().isWaitingToTerminate(); }));
    EXPECT_EQ(harness.terminations, 0);
    harness.saving.services->writeGate.open();
    ASSERT_TRUE(waitUntil([&] { return harness.terminations == 1; }));
    EXPECT_TRUE(finished(harness, saved));
    EXPECT_TRUE(harness.saving.model->isLookingUp());

    // The teardown after the event loop: windows, then the model and its workers.
    const auto start = std::chrono::steady_clock::now();
    harness.shell.reset();
    harness.saving.model.reset();
    // Only a wait for the request reaches this: the client's time-out alone is a
    // minute, with retries after it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(server.waitForHangUps(1));
}

TEST(ShellQuit, ATeardownPastItsDeadlineEndsTheProcessWithTheLoopsStatus) {
    const auto hung = ChildProcessSupport::inChild([] {
        TeardownDeadline deadline;
        deadline.start(7, std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::seconds(30)); // a worker that never ends
    });
    EXPECT_EQ(hung.status, 7);
    const auto start = std::chrono::steady_clock::now();
    const auto prompt = ChildProcessSupport::inChild([] {
        TeardownDeadline deadline;
        deadline.start(7, 2 * ModelTestSupport::hangBound);
    });
    EXPECT_EQ(prompt.status, 0); // ended its own way, without waiting for the bound
    EXPECT_LT(std::chrono::steady_clock::now() - start, ModelTestSupport::hangBound);
}

TEST(ShellQuit, TheLastWindowQuitsWhenIdleAndWorkThatOutlivesEveryWindowQuitsWhenItEnds) {
    ShellHarness harness;
    QMainWindow* window = harness.shell->openMainWindow();
    QWidget* settings = harness.shell->showSettings();
    ASSERT_TRUE(window->close());
    ShellHarness::settle();
    EXPECT_EQ(harness.terminations, 0); // the settings window is still up

    // Sending from a Send-to-Plex window keeps the process once the last window goes.
    const UUID send = UUID::random();
    harness.saving.model->addPlexWindowSend(send, [] {});
    settings->close();
    ShellHarness::settle();
    EXPECT_EQ(harness.terminations, 0);
    // With no window left to come back to, the end of the work ends the process.
    harness.saving.model->removePlexWindowSend(send);
    ShellHarness::settle();
    EXPECT_EQ(harness.terminations, 1);

    ShellHarness idle;
    idle.shell->openMainWindow()->close();
    ShellHarness::settle();
    EXPECT_EQ(idle.terminations, 1);
}

TEST(ShellInstance, MessagesAreBoundedAndMalformedPartsIgnored) {
    const std::vector<std::filesystem::path> paths{"/a/b.mkv", "/c d/é.mkv"};
    EXPECT_EQ(SingleInstance::decode(SingleInstance::encode(paths)), paths);
    EXPECT_EQ(SingleInstance::decode(SingleInstance::encode({})), std::vector<std::filesystem::path>{});

    QByteArray mixed = SingleInstance::encode({"/ok.mkv"});
    mixed.append("relative.mkv\0", 13).append("\0", 1).append(QByteArray(5000, 'x').prepend('/')).append('\0');
    EXPECT_EQ(SingleInstance::decode(mixed), std::vector<std::filesystem::path>{"/ok.mkv"});

    EXPECT_EQ(SingleInstance::decode(QByteArray("HELLO\n/a\0", 9)), std::nullopt);
    EXPECT_EQ(SingleInstance::decode(SingleInstance::encode({"/a"}).chopped(1)), std::nullopt);
    QByteArray many = SingleInstance::encode({});
    for (std::size_t i = 0; i <= SingleInstance::maxPaths; ++i) {
        many.append("/x\0", 3);
    }
    EXPECT_EQ(SingleInstance::decode(many), std::nullopt);
}

TEST(ShellInstance, AStaleSocketIsReplacedAndARunningInstanceIsNot) {
    testing::ScratchFolder folder;
    const QString name = QString::fromStdString((folder / "stale.socket").string());
    {
        // A socket file nobody listens on, as a crashed instance leaves it.
        SingleInstanceServer crashed;
        ASSERT_TRUE(crashed.listen(name));
    }
    folder.write("stale.socket"); // the file stays behind after a crash
    SingleInstanceServer server;
    EXPECT_TRUE(server.listen(name));
    SingleInstanceServer second;
    EXPECT_FALSE(second.listen(name));
    EXPECT_FALSE(SingleInstance::forward(QString::fromStdString((folder / "none.socket").string()), {}, 200));
}

} // namespace
} // namespace tessary
