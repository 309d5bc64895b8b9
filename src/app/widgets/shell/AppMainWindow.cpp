#include "widgets/shell/AppMainWindow.hpp"

#include "widgets/editors/DetailsCard.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/platform/DesktopServices.hpp"
#include "widgets/platform/Dialogs.hpp"
#include "widgets/shell/AppInspectorCards.hpp"
#include "widgets/shell/AppInspectorSheets.hpp"

#include "model/TessaryModel.hpp"

#include <memory>
#include <system_error>
#include <utility>

namespace tessary {

MainWindow* makeAppMainWindow(TessaryModel& model, Dialogs& dialogs, DesktopServices& desktop,
                              std::chrono::milliseconds aheadGap) {
    auto* window = new MainWindow(model, dialogs, desktop);
    // The panes share the window's dialogs and desktop, which outlive them.
    const std::shared_ptr<DesktopServices> paneDesktop(&desktop, [](DesktopServices*) {});
    const std::shared_ptr<Dialogs> paneDialogs(&dialogs, [](Dialogs*) {});
    const auto sheets = std::make_shared<AppInspectorSheets>(dialogs);
    window->setInspectorFactory([&model, cards = appInspectorCards(), paneDesktop, paneDialogs,
                                 sheets, aheadGap](const UUID& file, QWidget* parent) {
        return new InspectorPane(model, file,
                                 {.cards = cards,
                                  .sheets = sheets,
                                  .desktop = paneDesktop,
                                  .dialogs = paneDialogs,
                                  .cardsOverTurns = true,
                                  .aheadGap = aheadGap},
                                 parent);
    });
    // The details card's country menu, ready before the first card asks for it:
    // made once per locale into a cache of the process's, so it needs no window.
    // With no thread to be had, the first card makes it on its turn.
    try {
        model.computingLane().post([](std::stop_token) { DetailsCard::prepareMenus(); });
    } catch (const std::system_error&) {
    }
    return window;
}

} // namespace tessary
