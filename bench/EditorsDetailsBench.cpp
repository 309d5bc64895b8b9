/*
 * Times typing into the title field of a full inspector pane while the model holds a long queue.
 * The window, pane and model are built and settled first, and the widgets then present are
 * remembered. The timed loop types and deletes one letter in turn, and afterwards the widget tree
 * is compared with the remembered set to report how many widgets are new.
 */
#include "BenchFiles.hpp"
#include "ModelBench.hpp"
#include "model/TessaryModel.hpp"
#include "widgets/editors/DetailsCard.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tessary;

std::vector<QueuedFileItem> queueOf(std::size_t count) {
    std::vector<QueuedFileItem> files;
    files.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        MediaMetadata metadata;
        // Even indexes become films and odd ones episodes, which all share one series and season.
        metadata.kind = index % 2 == 0 ? MediaKind::film() : MediaKind::episode();
        metadata.item.title = "File " + std::to_string(index);
        metadata.item.genres = {"Drama", "Crime"};
        if (metadata.kind.isEpisode()) {
            metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Harbour Lights"};
            metadata.season = SeasonMetadata{.number = 1, .title = "Season 1"};
        }
        QueuedFileItem item = QueuedFileItem::added("/srv/media/file " + std::to_string(index) + ".mkv", metadata);
        item.status = QueuedFileStatus::ready;
        files.push_back(std::move(item));
    }
    return files;
}

void key(QWidget* target, Qt::Key code, const QString& text) {
    // The text travels with the event because a line edit inserts the event's text, not its key
    // code; Backspace acts by its code and needs none.
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// One keystroke in the Details card's title field of a file among 2,000 queued
// ones: the edit, the model's signal and the pane's re-apply of every card. The
// counter tells how many widgets appeared after the card was first shown (none).
void detailsKeystrokeOverLargeQueue(benchmark::State& state) {
    ModelBench::application();
    const BenchFiles::TemporaryFolder folder;
    {
        TessaryModel model(ModelBench::setupIn(folder.path()));
        model.setItems(queueOf(2'000));
        // Index 1,000 is even, so this is the film "File 1000". The filmTitle lookup below is used
        // without a null check, so the chosen file must be one whose cards show that field.
        const UUID id = model.items()[1'000].id;
        QWidget window;
        window.resize(900, 900);
        auto* pane = new InspectorPane(model, id, {.cards = appInspectorCards()}, &window);
        window.show();
        QApplication::processEvents();
        auto* title = pane->findChild<QLineEdit*>("filmTitle");
        title->setFocus();
        // Moves the cursor to the end without selecting, so typing appends instead of replacing
        // the title.
        title->end(false);
        QApplication::processEvents();
        // Taken after the events are processed, so widgets created while showing and focusing
        // don't count as new.
        const QList<QWidget*> before = window.findChildren<QWidget*>();
        const std::set<QWidget*> shown(before.begin(), before.end());

        bool add = true;
        for (auto _ : state) {
            // "File 1000" becomes "File 1000a" and then "File 1000" again, so each key changes the
            // text and the title doesn't grow with the iteration count.
            if (add) {
                key(title, Qt::Key_A, QStringLiteral("a"));
            } else {
                key(title, Qt::Key_Backspace, QString());
            }
            add = !add;
        }
        std::size_t created = 0;
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            // The remembered pointers are only compared, never followed, so a widget deleted
            // during the loop does no harm here.
            created += shown.contains(widget) ? 0 : 1;
        }
        state.counters["widgetsCreated"] = static_cast<double>(created);
    }
}
BENCHMARK(detailsKeystrokeOverLargeQueue)->Unit(benchmark::kMillisecond);

} // namespace
