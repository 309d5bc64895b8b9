#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace tessary {

class PlexSendModel;
class PlexItemListModel;
class PlexOwnerListModel;
class TessaryModel;

namespace design {
class Bar;
class DSButton;
} // namespace design

// The content of the Send-to-Plex window: the header with the server and
// library pickers, the searchable owner list, and the chosen show's or film's
// files with their outcomes, sent or stopped from the head of the detail pane.
//
// Each showing starts from a new PlexSendModel; closing the window lets it go
// (a running send keeps it until the send ends). Widgets are made once and
// updated in place from the presenters' view states. The owner list loads when
// shown and again whenever its load key (server, library, number of servers)
// changes.
class SendToPlexWindow final : public QWidget {
    Q_OBJECT

public:
    explicit SendToPlexWindow(TessaryModel& model, QWidget* parent = nullptr);
    ~SendToPlexWindow() override;

    // The model of this showing; none while closed.
    [[nodiscard]] const std::shared_ptr<PlexSendModel>& sendModel() const noexcept { return send_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildNoServers();
    QWidget* buildOwnerColumn();
    QWidget* buildDetail();
    void attach();
    void detach();
    // Re-applies everything from the models; loads when the load key changed.
    void apply();
    void applyOwners();
    void applyHeader();
    void applyDetail();
    void chooseRow(int row);

    TessaryModel& model_;
    std::shared_ptr<PlexSendModel> send_;
    std::optional<std::string> loadKey_;
    bool applying_ = false;
    bool applyAgain_ = false;
    bool ownersDirty_ = true;
    std::optional<std::string> shownSelection_;

    QComboBox* serverPicker_ = nullptr;
    QComboBox* libraryPicker_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* ownerStack_ = nullptr;
    QLabel* ownerFailure_ = nullptr;
    QLabel* ownerMessage_ = nullptr;
    QListView* ownerList_ = nullptr;
    PlexOwnerListModel* owners_ = nullptr;
    QStackedWidget* detailStack_ = nullptr;
    QLabel* detailPlaceholder_ = nullptr;
    QLabel* title_ = nullptr;
    design::DSButton* sendButton_ = nullptr;
    design::DSButton* stopButton_ = nullptr;
    QWidget* folderLine_ = nullptr;
    QLabel* counts_ = nullptr;
    QWidget* progressRow_ = nullptr;
    design::Bar* progress_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QLabel* status_ = nullptr;
    QStackedWidget* itemStack_ = nullptr;
    QListView* itemList_ = nullptr;
    PlexItemListModel* items_ = nullptr;
};

} // namespace tessary
