#pragma once

#include "app/model/ModelTestSupport.hpp"
#include "app/widgets/support/ScriptedDialogs.hpp"
#include "support/TestData.hpp"

#include "widgets/main/MainWindow.hpp"

#include "model/TessaryModel.hpp"

#include "support/ScratchFolder.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace tessary::testing {

// A real model over a scratch folder, dialogs answered by script, a desktop
// that records, and one main window over them, shown offscreen. Build the
// window after changing `setup` when a test needs another model setup.
struct MainWindowFixture {
    ScratchFolder folder;
    TessaryModelSetup setup = ModelTestSupport::setupIn(folder);
    std::unique_ptr<TessaryModel> model;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    std::unique_ptr<MainWindow> window;

    // Makes the model and the window and shows it; waits for the start-up work.
    MainWindow& open() {
        model = std::make_unique<TessaryModel>(setup);
        window = std::make_unique<MainWindow>(*model, dialogs, desktop);
        window->show();
        ModelTestSupport::settled(*model);
        return *window;
    }

    // A committed sample MKV copied into the scratch folder under that name.
    std::filesystem::path copySample(const std::filesystem::path& relative,
                                                   std::string_view sample = "mkvmerge-full.mkv") const {
        const std::filesystem::path target = folder / relative;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(TestData::path(sample), target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }

    ~MainWindowFixture() {
        window.reset();
        if (model) ModelTestSupport::settled(*model);
        model.reset();
    }
};

} // namespace tessary::testing
