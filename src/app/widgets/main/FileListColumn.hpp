#pragma once

#include "presenters/main/FileListState.hpp"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tessary {

class FileListView;
class TessaryModel;

// The left column of the working layout: the queue header, the batch card,
// the list of files by film and season with the drop row and the saved files,
// and the summary of the writing settings.
class FileListColumn final : public QWidget {
    Q_OBJECT

public:
    FileListColumn(TessaryModel& model, QWidget* parent);

    // Each re-reads the model and changes only what differs: only the rows of
    // files whose revision or selection changed are worked out again.
    void applyItems(bool dropHighlighted);
    // Re-applies the one file's row; false when the whole list must be applied.
    bool applyItem(const UUID& id);
    // The files whose rows the last apply worked out again, in queue order.
    [[nodiscard]] const std::vector<UUID>& rebuiltRows() const noexcept { return rows_.rebuilt(); }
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
    // The saved list's rows, each made once for its record (records never change):
    // a save adds its row at the top without the others being made again.
    const std::vector<FinishedRowState>& savedRows();

    TessaryModel& model_;
    QLabel* count_ = nullptr;
    QToolButton* clear_ = nullptr;
    BatchCard* batch_ = nullptr;
    FileListView* list_ = nullptr;
    SettingsCard* settings_ = nullptr;
    FileListRows rows_;
    std::vector<FinishedRowState> savedRows_;
};

} // namespace tessary
