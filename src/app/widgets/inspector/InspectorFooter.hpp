/*
 * Declares the inspector's bottom bar, which holds the last view it applied and compares each new
 * one with it. The owner calls apply whenever the file or the model may have changed; the bar
 * itself subscribes to neither. The accessors hand out the child widgets, which the bar still
 * owns.
 */
#pragma once

#include "presenters/inspector/InspectorFooterView.hpp"
#include "widgets/inspector/InspectorSession.hpp"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tessary {

class InspectorSpinner;

// The bar below the inspector's cards: how the file will be saved, its Plex
// line, the Plex button, the save mode and "Save This File".
class InspectorFooter final : public QWidget {
    Q_OBJECT

public:
    InspectorFooter(InspectorSession& session, QWidget* parent = nullptr);

    void apply(const QueuedFileItem& item);

    [[nodiscard]] QLabel& modeLabel() const noexcept { return *modeLabel_; }
    [[nodiscard]] QLabel& explanation() const noexcept { return *explanation_; }
    [[nodiscard]] QLabel& plexLine() const noexcept { return *plexLine_; }
    [[nodiscard]] QToolButton& plexButton() const noexcept { return *plexButton_; }
    [[nodiscard]] QComboBox& saveMode() const noexcept { return *saveMode_; }
    [[nodiscard]] QPushButton& saveButton() const noexcept { return *saveButton_; }
    [[nodiscard]] const InspectorFooterView& view() const noexcept { return view_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideFileName();

    // Held by reference, so the session must outlive the bar's use of it.
    InspectorSession& session_;
    InspectorFooterView view_;
    // False until the first apply; view_ holds only defaults before that.
    bool applied_ = false;
    QLabel* modeLabel_;
    QLabel* fileName_;
    QLabel* explanation_;
    QLabel* plexLine_;
    // Declared before the spinner, which is constructed as its child: members are initialised in
    // this order.
    QToolButton* plexButton_;
    InspectorSpinner* plexSpinner_;
    QComboBox* saveMode_;
    QPushButton* saveButton_;
};

} // namespace tessary
