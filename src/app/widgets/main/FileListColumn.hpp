#pragma once

#include "presenters/main/FileListState.hpp"
// After the list's states, whose headers moc reads first (see QueuedFileItem.hpp).
#include "presenters/design/SpokenPace.hpp"

#include "model/MainThreadSlices.hpp"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QTimer;
class QToolButton;

namespace tessary {

class FileListView;
namespace design {
class Announcer;
}
class TessaryModel;

// The left column of the working layout: the queue header, the batch card,
// the list of files by film and season with the drop row and the saved files,
// and the summary of the writing settings.
class FileListColumn final : public QWidget {
    Q_OBJECT

public:
    FileListColumn(TessaryModel& model, QWidget* parent);

    // Each re-reads the model and changes only what differs. The list's rows
    // follow the queue by themselves (FileListModel).
    void applyHeader();
    void setDropHighlighted(bool highlighted);
    void applyBatch();
    void applySettings();

    [[nodiscard]] FileListView* list() const noexcept { return list_; }

    std::function<void()> onAddFiles;
    std::function<void()> onOpenSettings;
    std::function<void(const std::filesystem::path&)> onReveal;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class BatchCard;
    class SettingsCard;
    // The list's current row follows the shown file, for the keyboard.
    void followShownFile();
    // One font of the page warmed, on a turn of its own while the page waits.
    SliceStep warmNextFont();
    SliceStep warmPage();

    // Tells a screen reader of a batch of files: its start, progress and outcome.
    void tellBatch();

    TessaryModel& model_;
    QLabel* count_ = nullptr;
    // Said, not shown: the rows and the batch card show the same.
    design::Announcer* batchWords_ = nullptr;
    BatchSpeech batchSpeech_;
    QTimer* batchSpeechDue_ = nullptr;
    QToolButton* clear_ = nullptr;
    BatchCard* batch_ = nullptr;
    FileListView* list_ = nullptr;
    SettingsCard* settings_ = nullptr;
    // The fonts still to warm, once the first step has gathered them.
    std::optional<std::vector<QFont>> coldFonts_;
    // Of the last of them, the quarter pixels it was drawn at so far.
    int warmedQuarters_ = 0;
    // The steps of warmPage taken.
    int pageWarmed_ = 0;
};

} // namespace tessary
