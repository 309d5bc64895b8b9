/*
 * Drives the match sheet through its real widgets against a scripted TMDB server, then checks the
 * controller's state, the rows shown and the requests that were logged. A test scripts its
 * answers, queues a file and opens the sheet, which may search or load by itself; it then types or
 * clicks, waits for the flags to fall and reads the result. The base fixture holds the world, a
 * pointer to the open dialog and a count of dismissals, and its teardown closes what a test left
 * open. A second fixture adds files copied to disk, so that applying a match can be checked on the
 * queued items.
 */
#include "support/PickerTestWorld.hpp"
#include "support/ScriptedDialogs.hpp"
#include "support/TabChain.hpp"

#include "app/model/ModelTestSupport.hpp"

#include "widgets/design/DSButton.hpp"
#include "widgets/match/MatchSheetDialog.hpp"
#include "widgets/match/MatchSheetRows.hpp"
#include "widgets/shell/AppInspectorSheets.hpp"

#include "TMDB/TMDBError.hpp"
#include "support/TestData.hpp"
#include "support/TestPictures.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace tessary {
namespace {

using match::MatchMode;
using ModelTestSupport::settled;
using ModelTestSupport::waitUntil;
using testing::episodeItem;
using testing::filmItem;
using testing::LoggedRequest;

// The title goes in unescaped, so it must hold no quote or backslash. A poster path is quoted
// here, because its absence has to appear as a bare JSON null.
std::string filmJSON(std::int64_t id, const std::string& title, const std::string& poster = "") {
    return fmt::format(R"({{"id":{},"title":"{}","release_date":"1999-03-30","poster_path":{}}})", id, title,
                       poster.empty() ? "null" : "\"" + poster + "\"");
}

// Serves both as an item of a search/tv answer and as one of the tv_results of a find answer.
std::string seriesSearchItem(std::int64_t id, const std::string& name) {
    return fmt::format(R"({{"id":{},"name":"{}","first_air_date":"2011-04-17"}})", id, name);
}

// A series whose seasons 1 and 2 are listed.
std::string seriesJSON(std::int64_t id, const std::string& name) {
    // Doubled braces print as single ones in fmt. The episode_count of 2 reaches the screen: the
    // season menu later reads "Season 1 (2)".
    return fmt::format(R"({{"id":{},"name":"{}","seasons":[{{"season_number":1,"name":"Season 1","episode_count":2}},)"
                       R"({{"season_number":2,"name":"Season 2","episode_count":2}}]}})",
                       id, name);
}

// A season of two episodes, their titles marked with the series' id.
std::string seasonJSON(std::int64_t seriesID, std::int64_t season) {
    // The season's id is the series and season digits joined: series 603, season 2 gives 6032. The
    // episode names carry the series id, as in "Series 603 one", so a test can tell whose episodes
    // are listed.
    return fmt::format(R"({{"id":{0}{1},"season_number":{1},"name":"Season {1}","episodes":[)"
                       R"({{"id":1,"episode_number":1,"season_number":{1},"name":"Series {0} one"}},)"
                       R"({{"id":2,"episode_number":2,"season_number":{1},"name":"Series {0} two"}}]}})",
                       seriesID, season);
}

std::string results(const std::vector<std::string>& items) {
    return R"({"page":1,"results":)" + testing::jsonArray(items) + "}";
}

// Handles one sheet at a time. Most helpers go through the dialog pointer without a null check, so
// open() must have run, or the test must have set the pointer itself, before they are called.
class MatchSheet : public ::testing::Test {
protected:
    // The sheet over the queued file, shown, its first search or load ended.
    MatchSheetDialog& open(const UUID& id, MatchMode mode) {
        // The sheet gets no parent, so no window closes it; the test or TearDown does.
        dialog = MatchSheetDialog::open(nullptr, *world.model, id, mode, [this] { ++dismissals; });
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog, ModelTestSupport::hangBoundMs));
        // Opening can start a search from the file's own title, so the answers for it must be
        // scripted before open() is called.
        EXPECT_TRUE(idle());
        return *dialog;
    }
    bool idle() const {
        // Both flags must be down at the same poll, which covers a search that goes on to load a
        // season. It says nothing of older requests the sheet has given up on; answersDone() waits
        // for those.
        return waitUntil([&] {
            const auto& state = dialog->controller().state();
            return !state.isSearching && !state.isLoadingEpisodes;
        });
    }
    // Every answer the server was asked for, held back or not, has been sent and
    // whatever the sheet and the model did with it is done.
    ::testing::AssertionResult answersDone() const {
        // The order follows the data: the server sends, the model takes in, then turns queued on
        // the event loop run. The first stage to fail is returned, so its message shows where the
        // wait stuck.
        if (auto sent = waitUntil([&] { return world.server->openRequests() == 0; }); !sent) return sent;
        if (auto done = settled(*world.model); !done) return done;
        return ModelTestSupport::laterTurnsDone();
    }
    // Types the text into the query field as the user would, then Return.
    void search(const std::string& text) {
        // Backspace does the clearing, so an empty text leaves an empty field, where keyClicks
        // alone would type nothing and keep the old one. Return goes to the field itself and so is
        // pressed even while the Search button is disabled.
        auto* field = dialog->findChild<QLineEdit*>("query");
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromStdString(text));
        QTest::keyClick(field, Qt::Key_Return);
    }
    void typeYear(const std::string& text) {
        // Sends nothing by itself; the year goes out with the next search().
        auto* field = dialog->findChild<QLineEdit*>("year");
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromStdString(text));
    }
    const match::MatchSheetState& state() const { return dialog->controller().state(); }
    std::optional<std::string> errorLine() const {
        // isHidden() reads the widget's own flag, not whether its parents are on screen. An absent
        // line gives nullopt, which differs from a line shown with empty text.
        if (dialog->findChild<QWidget*>("errorLine")->isHidden()) return std::nullopt;
        return dialog->findChild<QLabel*>("errorText")->text().toStdString();
    }
    std::vector<std::int64_t> ids(const std::vector<TMDBSearchMatchChoice>& rows) const {
        // Keeps the order of the rows, so comparing the result checks their order as well.
        std::vector<std::int64_t> all;
        for (const auto& row : rows) all.push_back(row.tmdbID);
        return all;
    }
    std::vector<LoggedRequest> searchesTo(const std::string& path) const {
        // Matches the whole path and keeps the order of the server's log, so back() is the latest
        // such request.
        std::vector<LoggedRequest> found;
        for (const auto& request : world.server->requests()) {
            if (request.path == path) found.push_back(request);
        }
        return found;
    }
    void TearDown() override {
        // The pointer is already null when the test closed the sheet and it was destroyed.
        if (dialog) {
            dialog->reject();
        }
        // Deferred deletions are not delivered by an ordinary flush of posted events, so they are
        // asked for by type. This lets a closed sheet go while the world and its model still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(settled(*world.model));
    }

    testing::PickerTestWorld world{true};
    // Turns null by itself when the dialog is destroyed, which is how tests see that a closed
    // sheet is really gone. It does not own the dialog.
    QPointer<MatchSheetDialog> dialog;
    // Adds up over all sheets opened through open() in one test, so a second sheet closed once
    // makes it 2.
    int dismissals = 0;
};

TEST_F(MatchSheet, ABlankQuerySendsNothing) {
    auto film = filmItem();
    // The sheet takes its first query from the film's title, so a blank one keeps the opening
    // itself from searching.
    film.metadata.item.title = "  ";
    auto& sheet = open(world.queue(film), MatchMode::film);
    search("   ");

    // Whatever the sheet started has ended.
    ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
    ASSERT_TRUE(settled(*world.model));
    EXPECT_TRUE(world.requestsTo("/3/").empty());
    EXPECT_FALSE(sheet.findChild<design::DSButton*>("search")->isEnabled());
    EXPECT_EQ(sheet.findChild<QLabel*>("filmPlaceholder")->text(),
              "Search by film title, or paste a TMDB or IMDb ID or link.");
    EXPECT_FALSE(sheet.findChild<design::DSButton*>("useThisMatch")->isEnabled());
}

// The running program's inspector opens the sheet window-modal in the mode it chose.
TEST_F(MatchSheet, TheInspectorOpensTheSheetInItsModeAndHearsItClose) {
    // The sheet searches as soon as it opens, here for a film's title among TV shows, so an empty
    // answer is ready for it.
    world.answer("search/tv", results({}));
    const auto id = world.queue(filmItem());
    QWidget window;
    window.show();
    testing::ScriptedDialogs dialogs;
    AppInspectorSheets sheets(dialogs);
    int closed = 0;
    sheets.openMatchSheet(&window, *world.model, id, MatchSheetMode::tv, [&] { ++closed; });
    // Setting the fixture's pointer makes state() and idle() work on a sheet that open() did not
    // create. The window is its parent and is destroyed at the end of the test, which leaves the
    // pointer null for TearDown.
    dialog = window.findChild<MatchSheetDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(state().mode, MatchMode::tv);
    EXPECT_EQ(state().query, "Night Harbour"); // a film opened in TV mode still offers its title
    ASSERT_TRUE(idle());
    dialog->findChild<QAbstractButton*>("cancel")->click();
    // Checked right after the click with no wait, so the callback has to run within it. The
    // fixture's own count is not involved.
    EXPECT_EQ(closed, 1);

    sheets.openMatchSheet(&window, *world.model, UUID::random(), MatchSheetMode::film, [&] { ++closed; });
    EXPECT_EQ(closed, 2); // no such file: dismissed at once
}

// Identifiers typed in either mode look up the one title they name.
TEST_F(MatchSheet, TypedIdentifiersLookUpWhatTheyName) {
    // Each case asks for another title: the client's cache would answer a repeat.
    world.answer("tv/603", seriesJSON(603, "Six Oh Three"));
    // Season 2 is needed because every case queues episode 2 of season 2, and the sheet loads the
    // file's own season once the series is found.
    world.answer("tv/603/season/2", seasonJSON(603, 2));
    world.answer("movie/604", filmJSON(604, "Six Oh Four"));
    world.answer("movie/605", filmJSON(605, "Six Oh Five"));
    struct Case {
        MatchMode mode;
        std::string text;
        std::string request;
        MatchMode after;
        std::int64_t listed;
    };
    // A bare number is read by the current mode: 603 asks for movie/603 in film mode and tv/603 in
    // TV mode. The TV address and the TVDB id start in film mode and have to switch it, which is
    // why their expected mode differs from the first.
    const std::vector<Case> cases{
        {MatchMode::film, "603", "/3/movie/603", MatchMode::film, 603},
        {MatchMode::tv, "603", "/3/tv/603", MatchMode::tv, 603},
        {MatchMode::film, "[tmdb 604]", "/3/movie/604", MatchMode::film, 604},
        {MatchMode::film, "{tmdbid-605}", "/3/movie/605", MatchMode::film, 605},
        {MatchMode::film, "https://www.themoviedb.org/tv/1399-game-of-thrones", "/3/tv/1399", MatchMode::tv, 1399},
        {MatchMode::film, "tvdb-12345", "/3/find/12345", MatchMode::tv, 1399},
    };
    // The TVDB number 12345 is only the key of the lookup; the answer names series 1399, so that
    // is the id the last case expects in the list.
    world.answer("find/12345",
                 R"({"movie_results":[],"tv_results":[)" + seriesSearchItem(1399, "Game of Thrones") + "]}");
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text);
        auto& sheet = open(world.queue(episodeItem(2, 2)), each.mode);
        // Counted after the opening's own requests, so requests[before] is the first one the typed
        // text caused. Season loads that follow it come later in the log.
        const auto before = world.server->requests().size();
        search(each.text);
        ASSERT_TRUE(idle());

        const auto requests = world.server->requests();
        ASSERT_GT(requests.size(), before);
        EXPECT_EQ(requests[before].path, each.request);
        EXPECT_EQ(state().mode, each.after);
        // Films and series are kept in separate lists with separate selections, so the mode after
        // the search decides which pair to read.
        const auto& listed = each.after == MatchMode::film ? state().filmResults : state().tvResults;
        EXPECT_EQ(ids(listed), std::vector<std::int64_t>{each.listed});
        EXPECT_EQ(each.after == MatchMode::film ? state().selectedFilmID : state().selectedSeriesID, each.listed);
        EXPECT_EQ(errorLine(), std::nullopt);
        if (each.after == MatchMode::tv) {
            // The series' season loads and the file's episode is chosen (or the first).
            ASSERT_TRUE(state().seasonDetail.has_value());
            EXPECT_TRUE(state().selectedEpisodeNumber.has_value());
            EXPECT_FALSE(sheet.episodeRows().empty());
        }
        // Destroys this case's sheet before the next open() overwrites the pointer; TearDown would
        // reach just the last one.
        sheet.reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MatchSheet, ATMDBTVAddressSwitchesToTVBeforeItsRequestAnswers) {
    // The 400 ms delay leaves a stretch in which the request is out but unanswered, and the checks
    // on mode and page fall into it.
    world.answer("tv/1399", seriesJSON(1399, "Game of Thrones"), std::chrono::milliseconds(400));
    world.answer("tv/777", "{}", {}, 404);
    auto& sheet = open(world.queue(filmItem()), MatchMode::film);
    search("https://www.themoviedb.org/tv/1399");

    // Waits for the request to arrive instead of for idle(), which would last until the answer and
    // miss the state in between.
    ASSERT_TRUE(waitUntil([&] { return !searchesTo("/3/tv/1399").empty(); }));
    EXPECT_EQ(state().mode, MatchMode::tv);
    EXPECT_TRUE(state().isSearching);
    EXPECT_EQ(sheet.findChild<QStackedWidget*>("results")->currentWidget()->objectName(), "tvResults");
    ASSERT_TRUE(idle());
    EXPECT_EQ(state().selectedSeriesID, 1399);

    // An unknown series of an address: its not-found text, the list kept, the
    // mode already switched.
    sheet.findChild<QAbstractButton*>("modeFilm")->click();
    // The click back to Film means this address has to switch the mode again, so the TV mode seen
    // below is not left over from the first one.
    search("https://www.themoviedb.org/tv/777");
    ASSERT_TRUE(idle());
    EXPECT_EQ(state().mode, MatchMode::tv);
    ASSERT_TRUE(errorLine().has_value());
    EXPECT_EQ(*errorLine(), TMDBError::notFound("tv/777").errorDescription());
    EXPECT_EQ(ids(state().tvResults), std::vector<std::int64_t>{1399});
}

TEST_F(MatchSheet, IMDbIdentifiersPreferTheFilmAndNameWhatIsMissing) {
    world.answer("find/tt1234567", R"({"movie_results":[],"tv_results":[]})");
    // Both lists are filled, so ending in film mode shows a preference and not merely the one
    // possible choice.
    world.answer("find/tt7654321", R"({"movie_results":[)" + filmJSON(603, "The Matrix") + R"(],"tv_results":[)" +
                                       seriesSearchItem(1399, "Game of Thrones") + "]}");
    auto& sheet = open(world.queue(episodeItem(1, 1)), MatchMode::tv);
    // A copy is needed: state() returns a reference to the live controller, and a later comparison
    // through it would compare the list with itself.
    const auto seriesBefore = state().tvResults;

    // Typed in capitals, yet the request and the error text are expected in small letters, so the
    // id is normalized before both uses.
    search("TT1234567");
    ASSERT_TRUE(idle());
    EXPECT_EQ(searchesTo("/3/find/tt1234567").size(), 1U);
    EXPECT_EQ(errorLine(), "TMDB has nothing matching IMDb ID tt1234567.");
    EXPECT_EQ(state().mode, MatchMode::tv);
    EXPECT_EQ(state().tvResults, seriesBefore);

    search("tt7654321");
    ASSERT_TRUE(idle());
    EXPECT_EQ(state().mode, MatchMode::film);
    EXPECT_EQ(ids(state().filmResults), std::vector<std::int64_t>{603});
    // The answer also held series 1399, but the TV list stays as it was when the sheet opened.
    EXPECT_EQ(state().tvResults, seriesBefore);
    EXPECT_EQ(sheet.filmRows().size(), 1U);
}

TEST_F(MatchSheet, TheYearIsSentOnlyWhenItIsAWholeNumber) {
    world.answer("search/movie", results({filmJSON(603, "The Matrix")}));
    open(world.queue(filmItem()), MatchMode::film);
    // Spaces around the number are dropped, so " 1999 " is sent as 1999. "19x9" is no whole number
    // and goes out as no year at all, without an error; "-45" is one and is sent unchanged. The
    // last case also needs typeYear() to clear the "-45" before it. The titles differ so that the
    // client's cache cannot answer in place of the server.
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases{
        {"19x9", "First", std::nullopt}, {" 1999 ", "Second", "1999"}, {"-45", "Third", "-45"}, {"", "Fourth", std::nullopt}};
    for (const auto& [typed, title, sent] : cases) {
        SCOPED_TRACE(typed);
        typeYear(typed);
        search("  " + title + " ");
        ASSERT_TRUE(idle());
        const auto requests = searchesTo("/3/search/movie");
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().queryValue("query"), title);
        EXPECT_EQ(requests.back().queryValue("year"), sent);
        EXPECT_EQ(errorLine(), std::nullopt);
    }
}

TEST_F(MatchSheet, TwentyFilmsListAllAndFetchTwelvePostersOneAtATime) {
    std::vector<std::string> films;
    for (int index = 1; index <= 20; ++index) {
        // The film's path has a leading slash, "/p1.jpg", while the server stores the picture as
        // "p1.jpg".
        films.push_back(filmJSON(index, fmt::format("Film {}", index), fmt::format("/p{}.jpg", index)));
        world.server->addPicture(fmt::format("p{}.jpg", index), TestPictures::make(80, 120, ".jpg"));
    }
    world.answer("search/movie", results(films));
    auto& sheet = open(world.queue(filmItem()), MatchMode::film);

    EXPECT_EQ(sheet.findChild<QLabel*>("filmCount")->text(), "20 found");
    ASSERT_EQ(sheet.filmRows().size(), 20U);
    EXPECT_EQ(state().selectedFilmID, 1);
    EXPECT_EQ(world.requestsTo("/t/p/w342/").size(), 12U);
    // A peak of one open request means each poster was asked for only after the one before it had
    // been answered.
    EXPECT_EQ(world.server->peakOpenRequests(), 1U);
    // Rows count from zero: index 11 is the twelfth film and the last with a poster, index 12 the
    // first without.
    EXPECT_TRUE(sheet.filmRows()[11]->hasPoster());
    EXPECT_FALSE(sheet.filmRows()[12]->hasPoster());

    // The same answer again fetches no poster it holds.
    search("Night Harbour");
    ASSERT_TRUE(idle());
    EXPECT_EQ(world.requestsTo("/t/p/w342/").size(), 12U);
    sheet.filmRows()[3]->click();
    // Ids start at 1 and rows at 0, so the row at index 3 is film 4.
    EXPECT_EQ(state().selectedFilmID, 4);
    EXPECT_TRUE(sheet.filmRows()[3]->isSelected());
    EXPECT_FALSE(sheet.filmRows()[0]->isSelected());
    // A screen reader hears which row is the chosen one, and a second click keeps it chosen.
    QAccessibleInterface* chosen = QAccessible::queryAccessibleInterface(sheet.filmRows()[3]);
    EXPECT_EQ(chosen->role(), QAccessible::RadioButton);
    EXPECT_TRUE(chosen->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(sheet.filmRows()[0])->state().checked);
    sheet.filmRows()[3]->click();
    EXPECT_TRUE(chosen->state().checked);
}

TEST_F(MatchSheet, EmptyAnswersSayWhatWasSearchedAndKeepTheChosenSeries) {
    world.answer("search/tv", results({seriesSearchItem(1399, "Game of Thrones")}));
    auto& sheet = open(world.queue(episodeItem(1, 2)), MatchMode::tv);
    ASSERT_EQ(state().selectedSeriesID, 1399);
    ASSERT_TRUE(state().seasonDetail.has_value());

    // Replaces the earlier answer for the same path, so the next search finds nothing.
    world.answer("search/tv", results({}));
    search(" Nothing Here ");
    ASSERT_TRUE(idle());
    // The text quotes the query without the spaces typed around it.
    EXPECT_EQ(errorLine(), "No TV shows found on TMDB for \u201CNothing Here\u201D.");
    EXPECT_TRUE(state().tvResults.empty());
    // The list is empty but the choice stays, so the series already loaded is not lost to a search
    // that finds nothing.
    EXPECT_EQ(state().selectedSeriesID, 1399);
    EXPECT_EQ(sheet.findChild<QLabel*>("seriesPlaceholder")->text(),
              "Search by show name, or paste a TMDB, IMDb or TVDB ID.");

    world.answer("search/movie", results({}));
    sheet.findChild<QAbstractButton*>("modeFilm")->click();
    // Switching the mode clears the error left by the TV search.
    EXPECT_EQ(errorLine(), std::nullopt);
    search("Nothing Here");
    ASSERT_TRUE(idle());
    EXPECT_EQ(errorLine(), "No films found on TMDB for \u201CNothing Here\u201D.");
    // No film was chosen before, so there is no selection to keep.
    EXPECT_EQ(state().selectedFilmID, std::nullopt);
}

TEST_F(MatchSheet, ARefusedConnectionSaysOfflineAndKeepsTheRows) {
    world.answer("search/movie", results({filmJSON(603, "The Matrix"), filmJSON(604, "Reloaded")}));
    auto& sheet = open(world.queue(filmItem()), MatchMode::film);
    // Chooses the second row, because the first is selected by default and would not show that the
    // user's choice survives.
    sheet.filmRows()[1]->click();
    // From here on nothing may use world.server, including searchesTo() and answersDone().
    // TearDown needs just the model.
    world.server.reset(); // nothing listens on its port now

    search("The Matrix Again");
    ASSERT_TRUE(idle());
    EXPECT_EQ(errorLine(), TMDBError::offline().errorDescription());
    EXPECT_EQ(ids(state().filmResults), (std::vector<std::int64_t>{603, 604}));
    EXPECT_EQ(state().selectedFilmID, 604);
    EXPECT_EQ(sheet.filmRows().size(), 2U);
}

// A slower older answer never overwrites a newer one.
TEST_F(MatchSheet, TheNewestSearchAndTheNewestSeriesWin) {
    world.answer("search/movie", results({filmJSON(1, "Old")}), std::chrono::milliseconds(500));
    auto& sheet = open(world.queue(filmItem()), MatchMode::film);
    // The first delayed answer belongs to the search made on opening, which open() waits out. This
    // one holds back the typed search for "Old" for 600 ms, long enough to be overtaken.
    world.answer("search/movie", results({filmJSON(1, "Old")}), std::chrono::milliseconds(600));
    search("Old");
    // The opening search and "Old" must both have reached the server first; otherwise there would
    // be no older answer in flight for the next query to overtake.
    ASSERT_TRUE(world.server->waitForRequests(2));
    world.answer("movie/2", filmJSON(2, "New"));
    search("2");
    ASSERT_TRUE(waitUntil([&] { return !state().filmResults.empty() && state().filmResults.front().tmdbID == 2; }));
    // The flag follows the newest search, so it is down even while the older request is still
    // unanswered.
    EXPECT_FALSE(state().isSearching);
    ASSERT_TRUE(answersDone()); // the older answer arrives and is dropped
    EXPECT_EQ(ids(state().filmResults), std::vector<std::int64_t>{2});
    EXPECT_FALSE(state().isSearching);

    // Series A, then B while A still loads: B, with its own seasons and episodes.
    // The search loads Fast; Slow is asked for only by its tap, so no cache answers it.
    world.answer("search/tv", results({seriesSearchItem(200, "Fast"), seriesSearchItem(100, "Slow")}));
    // Slow's season gets an answer too, so if its late detail were wrongly taken up, "Series 100"
    // episodes could show in place of the right ones.
    world.answer("tv/100/season/1", seasonJSON(100, 1));
    world.answer("tv/200", seriesJSON(200, "Fast"));
    world.answer("tv/200/season/1", seasonJSON(200, 1));
    sheet.findChild<QAbstractButton*>("modeTV")->click();
    search("Harbour");
    ASSERT_TRUE(idle());
    ASSERT_EQ(state().selectedSeriesID, 200);
    world.answer("tv/100", seriesJSON(100, "Slow"), std::chrono::milliseconds(500));
    // Row 1 is Slow and row 0 is Fast. The two clicks follow each other without a wait, so Slow's
    // load is overtaken before its delayed answer can come.
    sheet.seriesRows()[1]->click();
    sheet.seriesRows()[0]->click();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(answersDone()); // Slow arrives and is dropped
    EXPECT_EQ(state().selectedSeriesID, 200);
    ASSERT_TRUE(state().selectedSeriesDetail.has_value());
    EXPECT_EQ(state().selectedSeriesDetail->id, 200);
    ASSERT_EQ(sheet.episodeRows().size(), 2U);
    // The series id inside the title proves that the episodes, and not just the selected id,
    // belong to Fast.
    EXPECT_EQ(state().seasonDetail->episodes->front().name, "Series 200 one");
    EXPECT_FALSE(state().isLoadingEpisodes);
}

// Real files read by the model: a film and its trailer in one folder, five
// episodes in another.
class MatchSheetApply : public MatchSheet {
protected:
    void SetUp() override {
        // Set before the files are added, so that the matches checked later come from the sheet
        // and not from adding them.
        world.model->settings().setLookupOnAdd(false);
        // One sample is copied under all the names, so the files differ only in name and folder.
        const auto sample = TestData::path("mkvmerge-nocues.mkv");
        const auto films = world.folder / "Films" / "The Matrix (1999)";
        const auto season = world.folder / "Shows" / "Game of Thrones" / "Season 1";
        std::filesystem::create_directories(films);
        std::filesystem::create_directories(season);
        std::vector<std::filesystem::path> paths{films / "The Matrix (1999).mkv", films / "The Matrix (1999)-trailer.mkv"};
        for (int episode = 1; episode <= 5; ++episode) {
            paths.push_back(season / fmt::format("Game of Thrones - S01E0{}.mkv", episode));
        }
        for (const auto& path : paths) {
            std::filesystem::copy_file(sample, path);
        }
        world.model->addURLs(paths);
        ASSERT_TRUE(waitUntil([&] {
            const auto& items = world.model->items();
            // Seven is the film, its trailer and five episodes. Waiting until all are ready means
            // no test opens the sheet on a file still being read.
            return items.size() == 7 && std::ranges::all_of(items, [](const QueuedFileItem& item) {
                       return item.status == QueuedFileStatus::ready;
                   });
        }));
    }
    const QueuedFileItem& named(const std::string& name) const {
        // Dereferenced without a check, so the name must be in the queue. The reference points
        // into the model's own items; copy the item to compare it with a later state.
        return *std::ranges::find_if(world.model->items(),
                                     [&](const QueuedFileItem& item) { return item.url.filename() == name; });
    }
    // Waits for the dialog to be destroyed and then for the model to settle, so the caller can
    // read the applied match at once. It expects a total of one dismissal and so suits one sheet
    // per test.
    void useThisMatch() {
        dialog->findChild<design::DSButton*>("useThisMatch")->click();
        ASSERT_TRUE(waitUntil([&] { return !dialog; }));
        EXPECT_EQ(dismissals, 1);
        EXPECT_TRUE(settled(*world.model));
    }
};

TEST_F(MatchSheetApply, UseThisMatchSetsTheFilmOfOneFile) {
    auto& sheet = open(named("The Matrix (1999).mkv").id, MatchMode::film);
    EXPECT_EQ(state().query, "The Matrix");
    ASSERT_EQ(state().selectedFilmID, 603); // the recorded search lists it first
    // The trailer in the same folder counts as a file of the film. The box is left unticked, so
    // the match must stay with the file the sheet was opened for.
    EXPECT_EQ(sheet.findChild<QCheckBox*>("applyToFolder")->text(), "Use for all 2 files of this film");
    useThisMatch();

    const auto* matched = named("The Matrix (1999).mkv").matchStatus.asMatched();
    ASSERT_NE(matched, nullptr);
    EXPECT_EQ(matched->tmdbID, 603);
    EXPECT_EQ(named("The Matrix (1999)-trailer.mkv").matchStatus.asMatched(), nullptr);
}

TEST_F(MatchSheetApply, UseThisMatchReachesEveryEpisodeOfTheFolder) {
    world.answer("search/tv", results({seriesSearchItem(1399, "Game of Thrones")}));
    // A season that lists all five episodes, each with its stills.
    std::string episodes;
    // Scripted before the sheet opens, since opening loads the season by itself. The comma goes
    // before each episode but the first, which keeps the joined list valid JSON.
    for (int episode = 1; episode <= 5; ++episode) {
        episodes += fmt::format(R"({}{{"id":{},"episode_number":{},"season_number":1,"name":"Episode {}"}})",
                                episode == 1 ? "" : ",", episode, episode, episode);
        world.answer(fmt::format("tv/1399/season/1/episode/{}/images", episode), R"({"stills":[]})");
    }
    world.answer("tv/1399/season/1", R"({"id":3624,"season_number":1,"name":"Season 1","episodes":[)" + episodes + "]}");
    auto& sheet = open(named("Game of Thrones - S01E02.mkv").id, MatchMode::tv);
    ASSERT_EQ(state().selectedSeriesID, 1399);
    // Comes from the file name: S01E02 selects episode 2, the row at index 1.
    EXPECT_EQ(state().selectedEpisodeNumber, 2);
    ASSERT_EQ(sheet.episodeRows().size(), 5U);
    EXPECT_TRUE(sheet.episodeRows()[1]->isSelected());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(sheet.episodeRows()[1])->state().checked);
    auto* everyFile = sheet.findChild<QCheckBox*>("applyToFolder");
    EXPECT_EQ(everyFile->text(), "Use for all 5 files in this folder");
    everyFile->click();
    useThisMatch();

    for (int episode = 1; episode <= 5; ++episode) {
        SCOPED_TRACE(episode);
        const auto& file = named(fmt::format("Game of Thrones - S01E0{}.mkv", episode));
        ASSERT_TRUE(file.metadata.collection.has_value());
        // The collection holds the series id as text, hence "1399" in quotes, and it must be the
        // same for all five files.
        EXPECT_EQ(file.metadata.collection->externalIDs.tmdb, "1399");
        EXPECT_EQ(file.metadata.item.episodeNumber, episode); // each keeps its own place
    }
}

// Ctrl+W closes the sheet as Escape does.
TEST_F(MatchSheetApply, EscapeAndControlWApplyNothing) {
    // A copy, taken before any sheet opens, so it still shows the old values when the model's item
    // is read again.
    const auto before = named("The Matrix (1999).mkv");
    const std::pair<Qt::Key, Qt::KeyboardModifiers> closeKeys[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                                    {Qt::Key_W, Qt::ControlModifier}};
    for (const auto& [key, modifiers] : closeKeys) {
        auto& sheet = open(before.id, MatchMode::film);
        // Makes sure there was a match ready to apply; otherwise closing without a change would
        // prove nothing.
        ASSERT_TRUE(sheet.findChild<design::DSButton*>("useThisMatch")->isEnabled());
        const auto requests = world.server->requests().size();
        // The keys go to the query field, so the sheet must close even while the user is typing in
        // a line edit.
        QTest::keyClick(sheet.findChild<QLineEdit*>("query"), key, modifiers);

        ASSERT_TRUE(waitUntil([&] { return !dialog; })) << "key " << key;
        // The count runs on over both passes: 1 after Escape, 2 after Ctrl+W.
        EXPECT_EQ(dismissals, key == Qt::Key_Escape ? 1 : 2);
        EXPECT_TRUE(settled(*world.model));
        EXPECT_EQ(world.server->requests().size(), requests);
        EXPECT_EQ(named("The Matrix (1999).mkv").metadata, before.metadata);
        EXPECT_EQ(named("The Matrix (1999).mkv").matchStatus, before.matchStatus);
    }
}

// The mode is one Tab stop that speaks as radio buttons and moves with the arrow
// keys; Tab goes from the mode through the search bar, the results and the footer.
TEST_F(MatchSheetApply, TheModeMovesWithTheArrowsAndTabFollowsTheSheet) {
    auto& sheet = open(named("The Matrix (1999).mkv").id, MatchMode::film);
    auto* film = sheet.findChild<QAbstractButton*>("modeFilm");
    auto* tv = sheet.findChild<QAbstractButton*>("modeTV");
    QAccessibleInterface* filmSpoken = QAccessible::queryAccessibleInterface(film);
    EXPECT_EQ(filmSpoken->role(), QAccessible::RadioButton);
    EXPECT_TRUE(filmSpoken->state().checked);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(film->parentWidget())->text(QAccessible::Name), "Mode");
    // The chain starts at Film and never names the TV button, which is what makes the two modes a
    // single stop.
    EXPECT_EQ(testing::spokenNames(testing::tabChain(&sheet, film)).join(" | ").toStdString(),
              "Film | Title, TMDB/IMDb/TVDB ID, or web address | Year | Search | The Matrix | Making The Matrix | "
              "Use for all 2 files of this film | Cancel | Use This Match");

    film->setFocus(Qt::TabFocusReason);
    // The arrow key changes the mode, the focus and the spoken state together; the left arrow has
    // to undo all of it.
    QTest::keyClick(film, Qt::Key_Right);
    EXPECT_EQ(state().mode, MatchMode::tv);
    EXPECT_TRUE(tv->hasFocus());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(tv)->state().checked);
    EXPECT_FALSE(filmSpoken->state().checked);
    QTest::keyClick(tv, Qt::Key_Left);
    EXPECT_EQ(state().mode, MatchMode::film);
    EXPECT_TRUE(film->hasFocus());
}

// In TV mode Tab goes from the mode and the search bar to the series, then the
// season menu and its episodes, then the footer; rows made later, when the user
// turns from films to series, still take their turn where they show.
TEST_F(MatchSheetApply, InTVModeTabGoesFromTheSeriesToTheSeasonAndItsEpisodes) {
    world.answer("search/tv", results({seriesSearchItem(1399, "Game of Thrones"), seriesSearchItem(7, "Thrones")}));
    world.answer("tv/1399", seriesJSON(1399, "Game of Thrones"));
    world.answer("tv/1399/season/1", seasonJSON(1399, 1));
    world.answer("search/movie", results({filmJSON(5, "Thrones of Film")}));
    // Opened in film mode on purpose, so the film rows exist before any series or episode row is
    // made.
    auto& sheet = open(named("Game of Thrones - S01E02.mkv").id, MatchMode::film);
    ASSERT_FALSE(state().filmResults.empty());
    sheet.findChild<QAbstractButton*>("modeTV")->click();
    search("Game of Thrones");
    ASSERT_TRUE(idle());
    ASSERT_EQ(state().selectedSeriesID, 1399);
    ASSERT_EQ(sheet.episodeRows().size(), 2U);

    auto* tv = sheet.findChild<QAbstractButton*>("modeTV");
    auto* season = sheet.findChild<QWidget*>("seasonPicker");
    // Starts from the TV button, the chosen mode now, so Film is the one left out of the chain.
    const auto chain = testing::tabChain(&sheet, tv);
    // Compares the widgets themselves, which the spoken names below cannot do: two widgets could
    // share a name. The names are printed on failure because bare pointers would be unreadable.
    const std::vector<QWidget*> expected{tv,
                                         sheet.findChild<QWidget*>("query"),
                                         sheet.findChild<QWidget*>("year"),
                                         sheet.findChild<QWidget*>("search"),
                                         sheet.seriesRows()[0],
                                         sheet.seriesRows()[1],
                                         season,
                                         sheet.episodeRows()[0],
                                         sheet.episodeRows()[1],
                                         sheet.findChild<QWidget*>("applyToFolder"),
                                         sheet.findChild<QWidget*>("cancel"),
                                         sheet.findChild<QWidget*>("useThisMatch")};
    EXPECT_EQ(chain, expected) << testing::spokenNames(chain).join(" | ").toStdString();
    EXPECT_EQ(testing::spokenNames(chain).join(" | ").toStdString(),
              "TV Episode | Title, TMDB/IMDb/TVDB ID, or web address | Year | Search | Game of Thrones | Thrones | "
              "Season | "
              "S01E01 Series 1399 one | S01E02 Series 1399 two | Use for all 5 files in this folder | Cancel | "
              "Use This Match");
    // The menu is named by what it chooses; its choice is its value.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(season)->text(QAccessible::Value), "Season 1 (2)");
}

} // namespace
} // namespace tessary
