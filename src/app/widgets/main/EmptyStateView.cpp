/*
 * Lays out a centred column with a drop area holding two buttons and, beneath it, a card of
 * recently saved files. EmptyStateView passes new state down: applyHighlight() restyles the drop
 * area and applyFinished() refills the card or hides its section. Clicks travel the other way,
 * through callbacks that are tested when the click arrives and so can be set at any time. The drop
 * area has no symbol until applyHighlight() has run once.
 */
#include "widgets/main/EmptyStateView.hpp"

#include "widgets/main/MainLook.hpp"
#include "widgets/design/CardImages.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/Symbols.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {
namespace {

using look::label;

// Wrapped text of one fixed width, measured once. A wrapping QLabel tells layouts
// that its height depends on its width, and they ask again and again as the
// window is built and shown, each time laying the whole text out anew.
class FixedWidthText final : public QLabel {
public:
    // The order matters: measure() reads the fixed width and the font, so both have to be in place
    // before it runs.
    FixedWidthText(const QString& text, const QFont& font, int width, QWidget* parent) : QLabel(text, parent) {
        setWordWrap(true);
        setFixedWidth(width);
        setFont(font);
        measure();
    }

    // Answering false stops layouts from asking for a height per width; they take the fixed size
    // from sizeHint() instead.
    [[nodiscard]] bool hasHeightForWidth() const override { return false; }
    // setFixedWidth() and setFixedHeight() store their values as minimum and maximum alike, so the
    // minimum is the measured size.
    [[nodiscard]] QSize sizeHint() const override { return {minimumWidth(), minimumHeight()}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // The base class handles the event first, so that the label has taken in the new font
        // before it is measured. The flag skips the change that the constructor's own setFont()
        // raises, as measure() follows there anyway.
        if (event->type() == QEvent::FontChange && measured_) {
            measure();
        }
    }

private:
    void measure() {
        // Runs at construction and on a font change, not on a new text: a text set later would
        // keep the old height unless this is called again.
        setFixedHeight(QLabel::heightForWidth(minimumWidth()));
        measured_ = true;
    }

    bool measured_ = false;
};

// A small text button without a frame ("Clear").
QToolButton* linkButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFont(look::font(11, QFont::Medium));
    button->setFocusPolicy(Qt::StrongFocus);
    look::setTextColour(button, {design::Token::accentText});
    return button;
}

} // namespace

class EmptyStateView::DropZone final : public QWidget {
public:
    explicit DropZone(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("dropZone"));
        // At most 640 wide: the narrowest window still offers that much.
        setFixedWidth(640);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(36, 44, 36, 44);
        layout->setSpacing(10);
        layout->setAlignment(Qt::AlignHCenter);
        symbol_ = new QLabel(this);
        symbol_->setAlignment(Qt::AlignCenter);
        layout->addWidget(symbol_);
        auto* title = label(QStringLiteral("Drop films, TV episodes or folders here"),
                            look::font(16, QFont::DemiBold), {design::Token::text}, this);
        title->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        // The zone's 640 less the side margins of 36 each leaves 568, so a text 540 wide fits.
        // Being narrower than the layout, it has to be centred when added.
        auto* body = new FixedWidthText(
            QStringLiteral("Add MKV files or whole folders to look up details and artwork on TMDB, write them safely "
                           "inside each file, and save NFO and image sidecars for Plex, Jellyfin, Emby, Kodi, Infuse, "
                           "VLC and the file manager. Video and audio stay completely untouched."),
            look::font(13), 540, this);
        look::setTextColour(body, {design::Token::text3});
        body->setAlignment(Qt::AlignCenter);
        layout->addWidget(body, 0, Qt::AlignHCenter);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        buttons->setContentsMargins(0, 6, 0, 0);
        add = new design::DSButton(design::ButtonKind::primary, 30, false, QStringLiteral("Add MKV Files…"), this);
        add->setObjectName(QStringLiteral("emptyAddFilesButton"));
        settings = new design::DSButton(design::ButtonKind::plain, 30, false, QStringLiteral("Settings…"), this);
        settings->setObjectName(QStringLiteral("emptySettingsButton"));
        // Equal stretches on both sides keep the pair of buttons in the middle.
        buttons->addStretch();
        buttons->addWidget(add);
        buttons->addWidget(settings);
        buttons->addStretch();
        layout->addLayout(buttons);
    }

    // The single place where the symbol is drawn, in the colour of the current look. It
    // dereferences the colour's token, so dropZoneLook() has to supply one for both values.
    void setHighlighted(bool highlighted) {
        look_ = dropZoneLook(highlighted);
        symbol_->setPixmap(design::symbol(QStringLiteral("sell"), design::Ink(*look_.symbolColour.token), 34, symbol_));
        update();
    }

    // Created by the constructor and owned by this widget as its Qt children. They are public so
    // that EmptyStateView can connect their clicks and hand out the add button.
    design::DSButton* add = nullptr;
    design::DSButton* settings = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // 6 on, 4 off in points; Qt counts dashes in pen widths.
        const QList<qreal> dashes =
            look_.dashed ? QList<qreal>{6 / look_.strokeWidth, 4 / look_.strokeWidth} : QList<qreal>{};
        // With a stroke 2 wide the dashes are 3 and 2 pen widths, which gives 6 and 4 again. A
        // dashed look therefore needs a stroke width above zero. An empty list is passed for a
        // look without dashes.
        design::drawCardImage(painter, rect(), 12, look::colour(look_.fill), look::colour(look_.stroke),
                              look_.strokeWidth, dashes);
    }

private:
    QLabel* symbol_ = nullptr;
    // Starts with the plain look, so a paint before the first setHighlighted() has valid colours.
    DropTargetLook look_ = dropZoneLook(false);
};

// The card of the six newest saved files; its rows are made once and reused.
class EmptyStateView::SavedCard final : public QWidget {
public:
    // The owner is kept in a member because parentWidget() does not stay the same: EmptyStateView
    // moves the card into its saved section right after creating it.
    explicit SavedCard(EmptyStateView* owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("recentlySavedCard"));
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
    }

    void apply(const std::vector<FinishedRowState>& rows) {
        // The copy outlives the call, since the click handlers and paintEvent() read it later.
        rows_ = rows;
        while (views_.size() < rows.size()) {
            Row row;
            row.widget = new QWidget(this);
            auto* layout = new QHBoxLayout(row.widget);
            layout->setContentsMargins(12, 8, 12, 8);
            layout->setSpacing(10);
            auto* check = new QLabel(row.widget);
            check->setPixmap(design::symbol(QStringLiteral("check_circle-fill"), design::Token::ok, 14, check));
            layout->addWidget(check);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            row.name = label({}, look::font(13, QFont::Medium), {design::Token::text}, row.widget);
            row.summary = label({}, look::font(11), {design::Token::text3}, row.widget);
            texts->addWidget(row.name);
            texts->addWidget(row.summary);
            layout->addLayout(texts, 1);
            layout->addSpacing(4);
            row.reveal = new QToolButton(row.widget);
            // The row joins views_ at the end of the loop, so size() is still its own index here
            // and the names count from 0.
            row.reveal->setObjectName(QStringLiteral("recentRevealButton%1").arg(views_.size()));
            row.reveal->setIcon(design::symbol(QStringLiteral("folder"), design::Token::text2, 13, row.reveal));
            row.reveal->setIconSize(QSize(13, 13));
            row.reveal->setAutoRaise(true);
            row.reveal->setFixedSize(22, 22);
            row.reveal->setToolTip(QStringLiteral("Show in file manager"));
            row.reveal->setFocusPolicy(Qt::StrongFocus);
            // The handler remembers a position, not a file, because the same widgets show other
            // files after the next apply(). The path is looked up in rows_ at click time; the
            // bounds test covers a list that has since become shorter, such as index 3 when two
            // rows are left.
            const std::size_t index = views_.size();
            connect(row.reveal, &QToolButton::clicked, this, [this, index] {
                if (index < rows_.size() && owner_->onReveal) owner_->onReveal(rows_[index].outputURL);
            });
            layout->addWidget(row.reveal);
            layout_->addWidget(row.widget);
            views_.push_back(row);
        }
        for (std::size_t i = 0; i < views_.size(); ++i) {
            Row& row = views_[i];
            // Surplus rows are hidden and keep their old texts; views_ may thus be longer than
            // rows_, and equal indexes belong together.
            row.widget->setVisible(i < rows.size());
            if (i >= rows.size()) continue;
            const QString name = QString::fromStdString(rows[i].fileName);
            const QString summary = QString::fromStdString(rows[i].summary);
            // The limit of 460 does not depend on a label's current width, so the texts can be set
            // before the card is first laid out. A name loses its middle and keeps its extension;
            // a summary loses its end.
            row.name->setText(row.name->fontMetrics().elidedText(name, Qt::ElideMiddle, 460));
            row.summary->setText(row.summary->fontMetrics().elidedText(summary, Qt::ElideRight, 460));
            design::setAccessibleName(row.reveal, QString::fromStdString(rows[i].revealAccessibleName));
        }
        // The separators are painted by the card itself, and which rows have one depends on the
        // new count.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        design::drawCard(painter, rect(), {0.5, 8, look::colour(design::Token::window)});
        // A line under every row but the last one shown.
        for (std::size_t i = 0; i + 1 < rows_.size() && i + 1 < views_.size(); ++i) {
            // Three rows get lines under the first and second. Comparing i + 1 with the size,
            // instead of i with size() - 1, keeps an empty list from wrapping around to a huge
            // unsigned number.
            const QRect row = views_[i].widget->geometry();
            // QRect::bottom() is the last pixel row inside the rectangle: a row at 0 with height
            // 50 has its line at 49, within its own bottom margin.
            painter.fillRect(QRect(row.left(), row.bottom(), row.width(), 1), look::colour(design::Token::rowLine));
        }
        // The outline comes last, with a transparent fill, so that the separators do not run over
        // it and stay visible.
        design::drawCard(painter, rect(), {0, 0, Qt::transparent, 0.5, 8, look::colour(design::Token::cardLine)});
    }

private:
    // Plain pointers, copied freely: the widgets belong to their Qt parents and last as long as
    // the card.
    struct Row {
        QWidget* widget = nullptr;
        QLabel* name = nullptr;
        QLabel* summary = nullptr;
        QToolButton* reveal = nullptr;
    };
    EmptyStateView* owner_;
    QVBoxLayout* layout_ = nullptr;
    std::vector<Row> views_;
    std::vector<FinishedRowState> rows_;
};

EmptyStateView::EmptyStateView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    // Together with the stretch at the end this centres the content vertically. A hidden saved
    // section takes no room, so the drop area then stands in the middle alone.
    layout->addStretch();
    dropZone_ = new DropZone(this);
    layout->addWidget(dropZone_, 0, Qt::AlignHCenter);
    connect(dropZone_->add, &QAbstractButton::clicked, this, [this] {
        if (onAddFiles) onAddFiles();
    });
    connect(dropZone_->settings, &QAbstractButton::clicked, this, [this] {
        if (onOpenSettings) onOpenSettings();
    });

    savedSection_ = new QWidget(this);
    savedSection_->setObjectName(QStringLiteral("recentlySaved"));
    savedSection_->setFixedWidth(640);
    auto* saved = new QVBoxLayout(savedSection_);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    header->addWidget(label(QStringLiteral("RECENTLY SAVED"), look::font(11, QFont::DemiBold), {design::Token::text3},
                            savedSection_));
    header->addStretch();
    auto* clear = linkButton(QStringLiteral("Clear"), QStringLiteral("recentlySavedClearButton"), savedSection_);
    clear->setAccessibleName(QStringLiteral("Clear recently saved"));
    connect(clear, &QToolButton::clicked, this, [this] {
        if (onClearFinished) onClearFinished();
    });
    header->addWidget(clear);
    saved->addLayout(header);
    // The constructor needs this view for the onReveal callback; the card then moves under
    // savedSection_, so that it is shown and hidden with the section's header.
    savedCard_ = new SavedCard(this);
    savedCard_->setParent(savedSection_);
    saved->addWidget(savedCard_);
    layout->addWidget(savedSection_, 0, Qt::AlignHCenter);
    layout->addStretch();
    // Stays hidden until applyFinished() brings at least one row.
    savedSection_->hide();
}

QWidget* EmptyStateView::addFilesButton() const { return dropZone_->add; }

void EmptyStateView::applyHighlight(bool highlighted) { dropZone_->setHighlighted(highlighted); }

void EmptyStateView::applyFinished(const std::vector<FinishedRowState>& rows) {
    savedSection_->setVisible(!rows.empty());
    // Also called with an empty list, so that the card drops its old rows and cannot reveal a file
    // that is no longer listed.
    savedCard_->apply(rows);
}

} // namespace tessary
