#include "widgets/main/FileListColumn.hpp"
#include "widgets/design/CardImages.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/PacedNotice.hpp"

#include "widgets/main/FileListView.hpp"
#include "widgets/main/MainLook.hpp"

#include "presenters/design/Formatting.hpp"

#include "model/TessaryModel.hpp"

#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

namespace tessary {
namespace {

using look::label;

// An image of the screen's kind for drawing no one sees: the glyphs a paint
// makes are kept per font, format and resolution, and these are the window's.
QImage unseenCanvas(const QWidget& widget, const QSize& size) {
    const qreal ratio = widget.devicePixelRatioF();
    QImage image(size * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.setDotsPerMeterX(qRound(widget.logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(widget.logicalDpiY() / 0.0254));
    image.fill(Qt::black);
    return image;
}

QToolButton* linkButton(const QString& text, const QString& name, const QString& accessible, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAccessibleName(accessible);
    button->setAutoRaise(true);
    button->setFont(look::font(11, QFont::Medium));
    button->setFocusPolicy(Qt::StrongFocus);
    look::setTextColour(button, {design::Token::accentText});
    return button;
}

void paintCard(QWidget* widget, qreal radius, const ColourRef& line, const ColourRef& fill) {
    QPainter painter(widget);
    design::drawCardImage(painter, widget->rect(), radius, look::colour(fill), look::colour(line));
}

// The least time between two tellings of a batch's progress to a screen reader.
constexpr std::chrono::seconds batchProgressGap{15};

} // namespace

// The batch's headline, its current step and its progress. Each text is one
// line cut to the card's width, in a label of a fixed size: a new text (each
// file's turn, each step of its write, up to once a frame) repaints that label
// alone, and never lays the column out again or shapes its other texts.
class FileListColumn::BatchCard final : public QWidget {
public:
    explicit BatchCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("batchCard"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(4);
        headline_.label = label({}, look::font(11, QFont::DemiBold), {design::Token::text}, this);
        headline_.label->setObjectName(QStringLiteral("batchHeadline"));
        detail_.label = label({}, look::font(10.5), {design::Token::text3}, this);
        detail_.label->setObjectName(QStringLiteral("batchDetail"));
        for (QLabel* line : {headline_.label, detail_.label}) {
            line->setFixedHeight(line->fontMetrics().height());
            layout->addWidget(line);
        }
        layout->addSpacing(2 + 4);
        hide();
    }

    void apply(const std::optional<BatchCardState>& state) {
        if (!state) {
            setVisible(false);
            return;
        }
        const bool sameProgress = state->progress == state_.progress ||
                                  (std::isnan(state->progress) && std::isnan(state_.progress));
        state_ = *state;
        headline_.show(state_.headline);
        detail_.label->setVisible(state_.detail.has_value());
        if (state_.detail) detail_.show(*state_.detail);
        // Shown last: its lines show with it as they are, not each shown and hidden again as the card comes.
        setVisible(true);
        // The labels repaint themselves when their texts change; the bar alone is the card's.
        if (!sameProgress) update(track().toAlignedRect().adjusted(-1, -1, 1, 1));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        paintCard(this, 7, {design::Token::accentLine}, {design::Token::accentBg});
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = this->track();
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, 2, 2);
        painter.fillPath(trackPath, look::colour(design::Token::track));
        const double value = state_.progress;
        const double fraction = std::isnan(value) ? 1.0 : std::clamp(value, 0.0, 1.0);
        if (fraction > 0) {
            QPainterPath fill;
            fill.addRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, track.height()), 2, 2);
            painter.fillPath(fill, look::colour(design::Token::accent));
        }
    }
    void resizeEvent(QResizeEvent*) override {
        // Fixed in both directions, so that a label's new text asks no layout of its parents.
        const int width = this->width() - 16;
        for (Line* line : {&headline_, &detail_}) {
            line->label->setFixedWidth(width);
            line->refit();
        }
    }

private:
    [[nodiscard]] QRectF track() const { return {8, height() - 8.0 - 4, width() - 16.0, 4}; }

    // One text, cut in its middle to the label's width again only when the
    // text or the width changed. A write's steps come back with every file
    // ("Writing", "Checking afterwards"): each is cut once per width.
    struct Line {
        QLabel* label = nullptr;
        std::string text;
        std::optional<std::pair<QString, int>> shown;
        QHash<QString, QString> cut;
        int cutWidth = -1;

        void show(const std::string& next) {
            if (shown && next == text) return;
            text = next;
            refit();
        }
        void refit() {
            const QString full = QString::fromStdString(text);
            const int width = label->width();
            if (shown && shown->first == full && shown->second == width) return;
            shown = std::pair(full, width);
            // Bounded: each file's own headline is cut once and not seen again.
            if (cutWidth != width || cut.size() > 64) {
                cut.clear();
                cutWidth = width;
            }
            auto found = cut.find(full);
            if (found == cut.end()) {
                found = cut.insert(full, label->fontMetrics().elidedText(full, Qt::ElideMiddle, width));
            }
            label->setToolTip(full);
            design::setText(label, *found);
        }
    };

    Line headline_;
    Line detail_;
    BatchCardState state_;
};

// "Your settings" with the writing, saving and sidecar choices.
class FileListColumn::SettingsCard final : public QWidget {
public:
    explicit SettingsCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("settingsCard"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(6);
        auto* header = new QHBoxLayout;
        header->addWidget(label(QStringLiteral("YOUR SETTINGS"), look::font(11, QFont::DemiBold), {design::Token::text3}, this));
        header->addStretch();
        edit = linkButton(QStringLiteral("Edit…"), QStringLiteral("editSettingsButton"), QStringLiteral("Edit…"), this);
        header->addWidget(edit);
        layout->addLayout(header);
        for (int i = 0; i < 3; ++i) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            auto* name = label({}, look::font(11, QFont::DemiBold), {design::Token::text2}, this);
            name->setFixedWidth(54);
            auto* value = label({}, look::font(11), {design::Token::text3}, this);
            value->setWordWrap(true);
            value->setObjectName(QStringLiteral("settingSummary%1").arg(i));
            row->addWidget(name, 0, Qt::AlignTop);
            row->addWidget(value, 1, Qt::AlignTop);
            layout->addLayout(row);
            rows_.push_back({name, value});
        }
    }

    void apply(const std::vector<SettingSummaryRow>& rows) {
        for (std::size_t i = 0; i < rows.size() && i < rows_.size(); ++i) {
            design::setText(rows_[i].first, QString::fromStdString(rows[i].label));
            design::setText(rows_[i].second, QString::fromStdString(rows[i].value));
        }
    }

    QToolButton* edit = nullptr;

protected:
    void paintEvent(QPaintEvent*) override { paintCard(this, 8, {design::Token::cardLine}, {design::Token::window}); }

private:
    std::vector<std::pair<QLabel*, QLabel*>> rows_;
};

FileListColumn::FileListColumn(TessaryModel& model, QWidget* parent)
    : QWidget(parent), model_(model), batchSpeech_(batchProgressGap) {
    setObjectName(QStringLiteral("fileListColumn"));
    setFixedWidth(315);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 14, 12, 14);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(6, 2, 6, 0);
    header->setSpacing(6);
    header->addWidget(label(QStringLiteral("FILES TO SAVE"), look::font(11, QFont::DemiBold), {design::Token::text3}, this));
    header->addStretch();
    count_ = label({}, look::font(11), {design::Token::text3}, this);
    count_->setObjectName(QStringLiteral("queueCount"));
    header->addWidget(count_);
    clear_ = linkButton(QStringLiteral("Clear"), QStringLiteral("clearQueueButton"),
                        QStringLiteral("Clear files to save"), this);
    clear_->setToolTip(QStringLiteral("Remove all files from the list"));
    connect(clear_, &QToolButton::clicked, this, [this] { model_.clearQueue(); });
    header->addWidget(clear_);
    layout->addLayout(header);

    batch_ = new BatchCard(this);
    layout->addWidget(batch_);
    batchWords_ = new design::Announcer(this, QStringLiteral("batchSpoken"));
    batchSpeechDue_ = new QTimer(this);
    batchSpeechDue_->setSingleShot(true);
    connect(batchSpeechDue_, &QTimer::timeout, this, &FileListColumn::tellBatch);

    list_ = new FileListView(this);
    list_->onSelect = [this](const UUID& id) { model_.setSelectedID(id); };
    list_->onRemove = [this](const UUID& id) { model_.removeItem(id); };
    list_->onClearSaved = [this] { model_.clearFinished(); };
    list_->onAddFiles = [this] {
        if (onAddFiles) onAddFiles();
    };
    list_->onReveal = [this](const std::filesystem::path& path) {
        if (onReveal) onReveal(path);
    };
    layout->addWidget(list_, 1);
    FileListModel* rows = list_->listModel();
    rows->follow(model_);
    // After the list model, which hears the same changes first.
    connect(rows, &FileListModel::rowsInserted, this, &FileListColumn::followShownFile);
    connect(rows, &FileListModel::rowsRemoved, this, &FileListColumn::followShownFile);
    connect(rows, &FileListModel::modelReset, this, &FileListColumn::followShownFile);
    connect(&model_, &TessaryModel::selectionChanged, this, &FileListColumn::followShownFile);

    settings_ = new SettingsCard(this);
    connect(settings_->edit, &QToolButton::clicked, this, [this] {
        if (onOpenSettings) onOpenSettings();
    });
    layout->addWidget(settings_);

    // The page's first paint, with the first file, would load every font it
    // uses and make their glyphs in that one turn, as much again as the paint
    // itself. While the window waits for files, each font is loaded and its
    // glyphs made on a turn of its own.
    auto* warming = new MainThreadSlices(std::chrono::nanoseconds::zero(), {.step = [this] { return warmNextFont(); }},
                                         this);
    warming->wake();
}

SliceStep FileListColumn::warmNextFont() {
    // Shown already (files handed over at launch): its first paint made them.
    if (isVisible()) return SliceStep::finished;
    if (!coldFonts_) {
        // The page's widgets are all made by now, each with the font it paints with.
        std::vector<QFont> fonts = FileListDelegate::rowFonts();
        for (const QWidget* widget : window()->findChildren<QWidget*>()) fonts.push_back(widget->font());
        for (const auto* button : window()->findChildren<design::DSButton*>()) fonts.push_back(button->labelFont());
        // And those of the side that comes with the first file: loading one
        // (fontconfig's match, then the shaping plan) cost about a millisecond
        // of the turn that made its card.
        std::ranges::move(design::designFonts(), std::back_inserter(fonts));
        QSet<QString> keys;
        coldFonts_.emplace();
        for (QFont& font : fonts) {
            if (!keys.contains(font.key())) {
                keys.insert(font.key());
                coldFonts_->push_back(std::move(font));
            }
        }
        return SliceStep::next;
    }
    if (coldFonts_->empty()) return warmPage();
    const QFont font = coldFonts_->back();
    // Qt keeps a glyph per quarter of a device pixel it lands on: the sample is
    // drawn at each quarter, one a turn.
    const int quarter = warmedQuarters_;
    if (++warmedQuarters_ == 4) {
        warmedQuarters_ = 0;
        coldFonts_->pop_back();
    }
    static const QString sample = [] {
        QString text;
        for (char16_t c = u' '; c <= u'~'; ++c) text.append(QChar(c));
        return text + QStringLiteral("\u2026\u00b7\u2013\u2014");
    }();
    const QFontMetrics metrics(font, this);
    QImage image = unseenCanvas(*this, QSize(metrics.horizontalAdvance(sample) + 4, metrics.height() + 4));
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(QPointF(2 + quarter * 0.25 / devicePixelRatioF(), 2 + metrics.ascent()), sample);
    return SliceStep::next;
}

// Last, the page laid out at the size the window will give it, and its list and
// settings painted into a picture no one sees, each on a turn of its own. The
// first file's turn then finds their card pictures, symbols and glyphs made,
// which cost it as much as its own paint.
SliceStep FileListColumn::warmPage() {
    QWidget* page = parentWidget();
    if (page == nullptr) return SliceStep::finished;
    const auto paintUnseen = [](QWidget& widget) {
        QImage image = unseenCanvas(widget, widget.size());
        widget.render(&image);
    };
    switch (pageWarmed_++) {
    case 0:
        if (page->parentWidget() != nullptr) page->resize(page->parentWidget()->size());
        // Hidden widgets hold their resizes back, so each layout is run here.
        if (page->layout() != nullptr) page->layout()->setGeometry(page->rect());
        layout()->setGeometry(rect());
        return SliceStep::next;
    case 1: paintUnseen(*list_); return SliceStep::next;
    case 2: paintUnseen(*settings_); return SliceStep::finished;
    default: return SliceStep::finished;
    }
}

void FileListColumn::applyHeader() {
    const QueueHeaderState header =
        queueHeaderState(static_cast<std::int64_t>(model_.items().size()), model_.isWritingBatch());
    design::setText(count_, QString::fromStdString(header.countText));
    clear_->setVisible(header.clearShown);
}

void FileListColumn::setDropHighlighted(bool highlighted) { list_->listModel()->setDropHighlighted(highlighted); }

void FileListColumn::followShownFile() {
    const auto& shown = list_->listModel()->shownFile();
    if (!shown) return;
    const int row = list_->listModel()->rowOf(*shown);
    if (row >= 0 && list_->currentIndex().row() != row) list_->setCurrentIndex(list_->listModel()->index(row));
}

void FileListColumn::applyBatch() {
    // The button first: a card that comes lays the column out at once, and the
    // button going after it would lay it out, and resize the list, again.
    clear_->setVisible(!model_.isWritingBatch());
    batch_->apply(batchCardState(model_.isWritingBatch(), model_.batchStatusText(), model_.batchDetailText(),
                                 model_.batchProgress()));
    tellBatch();
}

void FileListColumn::tellBatch() {
    if (const auto words = batchSpeech_.update(model_.batchTally(), SpeechClock::now())) {
        batchWords_->say(QString::fromStdString(*words));
    }
    design::startUntil(*batchSpeechDue_, batchSpeech_.due());
}

void FileListColumn::applySettings() { settings_->apply(settingSummaryRows(model_.settings())); }

void FileListColumn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), look::colour(design::Token::subtle));
}

} // namespace tessary
