/*
 * Shows up to three banners stacked above each other, one per kind. BannerStrip creates the three
 * views up front, and its apply() fills and shows those that have a state and hides the others.
 * BannerView keeps a copy of its state for painting and reuses its line rows between calls. A
 * click on a button just runs the callback set from outside; the banner stays up until the strip
 * is given a list without its kind.
 */
#include "widgets/main/BannerStrip.hpp"
#include "widgets/design/InPlace.hpp"

#include "widgets/main/MainLook.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/MeasuredLabel.hpp"
#include "widgets/design/Symbols.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {
namespace {

// The name becomes the stem of the widgets' object names, as in "recoveryBanner" and
// "recoveryDismissButton". The fallback after the switch is reached only by a value outside the
// three cases.
const char* kindName(BannerState::Kind kind) {
    switch (kind) {
    case BannerState::Kind::lookupProblem:
        return "lookupProblem";
    case BannerState::Kind::recovery:
        return "recovery";
    case BannerState::Kind::dropNotice:
        return "dropNotice";
    }
    return "banner";
}

// The label takes its fixed size even without a symbol, so an empty one still holds its place
// unless the caller hides it. Sizes are rounded for the label only: 12.5 gives a 13-pixel box with
// a symbol drawn at 12.5. The token is tested before it is dereferenced.
void setSymbol(QLabel* label, const std::string& name, const ColourRef& ink, double size) {
    label->setFixedSize(qRound(size), qRound(size));
    label->setPixmap(name.empty() || !ink.token
                         ? QPixmap()
                         : design::symbol(QString::fromStdString(name), design::Ink(*ink.token, ink.opacity), size,
                                          label));
}

} // namespace

BannerView::BannerView(BannerState::Kind kind, QWidget* parent) : QWidget(parent) {
    state_.kind = kind;
    setObjectName(QStringLiteral("%1Banner").arg(QLatin1String(kindName(kind))));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 9, 16, 9);
    layout->setSpacing(10);
    symbol_ = new QLabel(this);
    // The message beside it says it all.
    design::hideFromAssistiveTechnology(symbol_);
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    auto* lines = new QWidget(this);
    linesLayout_ = new QVBoxLayout(lines);
    linesLayout_->setContentsMargins(0, 0, 0, 0);
    linesLayout_->setSpacing(4);
    layout->addWidget(lines, 1);
    layout->addSpacing(8);
    extra_ = new design::DSButton(design::ButtonKind::primary, 25, false, QString(), this);
    extra_->setObjectName(kind == BannerState::Kind::lookupProblem
                               ? QStringLiteral("openSourcesSettingsButton")
                               : QStringLiteral("%1ExtraButton").arg(QLatin1String(kindName(kind))));
    extra_->hide();
    // The callback is looked up at click time, so it may be set after construction. Calling an
    // empty std::function would throw, hence the test.
    connect(extra_, &QAbstractButton::clicked, this, [this] {
        if (onExtra) onExtra();
    });
    layout->addWidget(extra_);
    dismiss_ = new QToolButton(this);
    dismiss_->setObjectName(QStringLiteral("%1DismissButton").arg(QLatin1String(kindName(kind))));
    dismiss_->setFixedSize(20, 20);
    dismiss_->setAutoRaise(true);
    dismiss_->setToolTip(QStringLiteral("Dismiss"));
    dismiss_->setFocusPolicy(Qt::StrongFocus);
    connect(dismiss_, &QToolButton::clicked, this, [this] {
        if (onDismiss) onDismiss();
    });
    layout->addWidget(dismiss_);
    // Starts hidden, as it has no content yet; BannerStrip::apply() shows it after filling it.
    hide();
}

void BannerView::apply(const BannerState& state) {
    // Has to be worked out before state_ is overwritten. An empty lines_ marks the first call,
    // when the constructor's alignments may not match alignTop even though the old and new flags
    // agree.
    const bool alignChanged = state.alignTop != state_.alignTop || lines_.empty();
    state_ = state;
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    if (alignChanged) {
        const Qt::Alignment align = state.alignTop ? Qt::AlignTop : Qt::AlignVCenter;
        layout->setAlignment(symbol_, align);
        layout->setAlignment(extra_, align);
        layout->setAlignment(dismiss_, align);
    }
    symbol_->setVisible(!state.symbol.empty());
    setSymbol(symbol_, state.symbol, state.symbolColour, 13);
    dismiss_->setIcon(design::symbol(QStringLiteral("close"), design::Token::text3, 12, dismiss_));

    // Lines are reused in order; only their texts and colours change.
    while (lines_.size() < state.lines.size()) {
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        auto* lineSymbol = new QLabel(row);
        design::hideFromAssistiveTechnology(lineSymbol);
        auto* text = new design::MeasuredLabel(row);
        text->setWordWrap(true);
        // A notice is spoken as it appears, and again when its text changes.
        design::announceAsNotice(text);
        rowLayout->addWidget(lineSymbol, 0, Qt::AlignTop);
        rowLayout->addWidget(text, 1);
        linesLayout_->addWidget(row);
        // Rows are never removed, so a row's index in lines_ stays its position in linesLayout_.
        lines_.push_back({row, lineSymbol, text});
    }
    // Recovery banners give each line its own symbol and use smaller, secondary text. For the
    // other kinds the banner's symbol speaks for the message, so the line symbols are hidden.
    const bool single = state.kind != BannerState::Kind::recovery;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        // After three lines and then one, the second and third rows are hidden and keep their old
        // text.
        line.row->setVisible(i < state.lines.size());
        if (i >= state.lines.size()) continue;
        const BannerLine& value = state.lines[i];
        line.symbol->setVisible(!single);
        if (!single) setSymbol(line.symbol, value.symbol, value.symbolColour, 12.5);
        line.text->setFont(single ? look::font(12.5, QFont::Medium) : look::font(12));
        look::setTextColour(line.text, {single ? design::Token::text : design::Token::text2});
        design::setNoticeText(line.text, QString::fromStdString(value.text));
        line.text->setObjectName(single ? QStringLiteral("bannerMessage") : QStringLiteral("recoveryNoticeText"));
    }
    extra_->setVisible(state.extraButton.has_value());
    if (state.extraButton) {
        const QString title = QString::fromStdString(*state.extraButton);
        extra_->setTitle(title);
    }
    const QString dismissName = QString::fromStdString(state.dismissAccessibleName);
    design::setAccessibleName(dismiss_, dismissName);
    // The fill and the bottom line are painted from state_, so a change of colour alone needs this
    // repaint; no child widget would cause it.
    update();
}

void BannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), look::colour(state_.background));
    // Drawn after the fill, over its last pixel row: in a banner 40 high the line is at 39, within
    // the layout's bottom margin of 9.
    painter.fillRect(QRect(0, height() - 1, width(), 1), look::colour(state_.line));
}

BannerStrip::BannerStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("banners"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto kind :
         {BannerState::Kind::lookupProblem, BannerState::Kind::recovery, BannerState::Kind::dropNotice}) {
        auto* view = new BannerView(kind, this);
        // The kind's numeric value is the index here, in banner() and in apply(), so the kinds
        // must keep the values 0 to 2. The order of the loop's list, in contrast, sets the order
        // on screen from top to bottom.
        views_[static_cast<int>(kind)] = view;
        layout->addWidget(view);
    }
}

void BannerStrip::apply(const std::vector<BannerState>& banners) {
    std::array<bool, 3> shown{};
    for (const auto& banner : banners) {
        // Two states of the same kind share one view, and the later one in the list wins. An empty
        // list leaves all flags false and hides the three banners.
        BannerView* view = views_[static_cast<int>(banner.kind)];
        view->apply(banner);
        view->show();
        shown[static_cast<int>(banner.kind)] = true;
    }
    for (std::size_t i = 0; i < views_.size(); ++i) {
        if (!shown[i]) views_[i]->hide();
    }
}

} // namespace tessary
