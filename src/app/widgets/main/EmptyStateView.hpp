#pragma once

#include "presenters/main/FileListState.hpp"
#include "presenters/main/MainWindowState.hpp"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tessary {

// The empty window: the drop zone with its two buttons, and the six newest
// saved files.
class EmptyStateView final : public QWidget {
    Q_OBJECT

public:
    explicit EmptyStateView(QWidget* parent);
    void applyHighlight(bool highlighted);
    void applyFinished(const std::vector<FinishedRowState>& rows);
    // "Add MKV Files…", where the keyboard starts on an empty window.
    [[nodiscard]] QWidget* addFilesButton() const;

    std::function<void()> onAddFiles;
    std::function<void()> onOpenSettings;
    std::function<void()> onClearFinished;
    std::function<void(const std::filesystem::path&)> onReveal;

private:
    class DropZone;
    class SavedCard;
    DropZone* dropZone_ = nullptr;
    QWidget* savedSection_ = nullptr;
    SavedCard* savedCard_ = nullptr;
};

} // namespace tessary
