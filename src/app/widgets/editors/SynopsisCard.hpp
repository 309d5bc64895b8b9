#pragma once

#include "widgets/inspector/InspectorCard.hpp"

// moc cannot parse the standard library's concepts these reach.
#ifndef Q_MOC_RUN
#include "presenters/editors/SharedTextCards.hpp"
#endif

#include <QFrame>

#include <vector>

class QHBoxLayout;
class QLabel;

class QAbstractButton;

namespace tessary {

namespace design {
class DSButton;
}
class SynopsisEditor;

// One source's synopsis: its name, detail badge, "In use" or "Use This", and its text.
class SynopsisCandidateBox : public QFrame {
    Q_OBJECT
public:
    explicit SynopsisCandidateBox(QWidget* parent = nullptr);
    void apply(const SharedTextCards::CandidateBox& box);
    [[nodiscard]] QAbstractButton& useButton() const noexcept;
    [[nodiscard]] QLabel& inUseBadge() const noexcept { return *inUse_; }
    [[nodiscard]] const std::string& sourceID() const noexcept { return sourceID_; }

signals:
    void useRequested(const std::string& sourceID);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string sourceID_;
    bool inUseNow_ = false;
    QLabel* name_;
    QLabel* badge_;
    QLabel* inUse_;
    design::DSButton* use_;
    QLabel* text_;
};

// The synopsis card: the file's own synopsis, typed or taken from a source.
class SynopsisCard : public InspectorSectionCard {
    Q_OBJECT
public:
    explicit SynopsisCard(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;
    void reset() override;

    [[nodiscard]] SynopsisEditor& editor() const noexcept { return *editor_; }
    [[nodiscard]] const std::vector<SynopsisCandidateBox*>& boxes() const noexcept { return boxes_; }

private:
    SynopsisEditor* editor_;
    QWidget* candidateRow_;
    QHBoxLayout* candidateLayout_;
    std::vector<SynopsisCandidateBox*> boxes_;
};

} // namespace tessary
