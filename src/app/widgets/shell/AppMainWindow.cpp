#include "widgets/shell/AppMainWindow.hpp"

#include "widgets/editors/DetailsCard.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/platform/DesktopServices.hpp"
#include "widgets/platform/Dialogs.hpp"
#include "widgets/shell/AppInspectorCards.hpp"
#include "widgets/shell/AppInspectorSheets.hpp"

#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace tessary {
namespace {

// Work started with the window on a thread of its own, joined when the window goes.
class WindowThread final : public QObject {
public:
    WindowThread(std::function<void()> work, QObject* window) : QObject(window), thread_(std::move(work)) {}

private:
    std::jthread thread_;
};

} // namespace

MainWindow* makeAppMainWindow(TessaryModel& model, Dialogs& dialogs, DesktopServices& desktop) {
    auto* window = new MainWindow(model, dialogs, desktop);
    // The panes share the window's dialogs and desktop, which outlive them.
    const std::shared_ptr<DesktopServices> paneDesktop(&desktop, [](DesktopServices*) {});
    const std::shared_ptr<Dialogs> paneDialogs(&dialogs, [](Dialogs*) {});
    const auto sheets = std::make_shared<AppInspectorSheets>(dialogs);
    window->setInspectorFactory([&model, cards = appInspectorCards(), paneDesktop, paneDialogs,
                                 sheets](const UUID& file, QWidget* parent) {
        return new InspectorPane(model, file,
                                 {.cards = cards,
                                  .sheets = sheets,
                                  .desktop = paneDesktop,
                                  .dialogs = paneDialogs,
                                  .cardsOverTurns = true},
                                 parent);
    });
    // The details card's country menu, ready before the first card asks for it.
    new WindowThread([] { DetailsCard::prepareMenus(); }, window);
    return window;
}

} // namespace tessary
