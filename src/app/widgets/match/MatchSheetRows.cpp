/*
 * Builds the selectable rows of the match sheet once, with all their labels, and refills them in
 * place as results change. present() writes the texts, hides the labels with nothing to say and
 * sets the checked state that stands for the selection. Colours are left to painting, where tokens
 * are resolved again and written to the labels' palettes. The shared base paints the background
 * through a virtual hook and the focus ring over it; a candidate row then adds its poster, while
 * an episode row needs only its labels on top.
 */
#include "widgets/match/MatchSheetRows.hpp"

#include "widgets/design/Fonts.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/QtText.hpp"
#include "widgets/design/SmallControls.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

using design::colour;
using design::FontWeight;
using design::Token;

namespace {

QLabel* rowLabel(const QString& name, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    // Titles and overviews are outside text: with QLabel's automatic format, one that looks like
    // markup would be rendered instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    // The row takes every click, so a label never keeps one.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Colours are tokens read at paint time, so the labels follow the appearance.
void tint(QLabel* label, Token token) {
    const QColor wanted = colour(token);
    // Called while painting, so the palette is written only when the colour differs: setPalette()
    // asks for a repaint, and doing that on every paint would never settle.
    if (label->palette().color(QPalette::WindowText) != wanted) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, wanted);
        label->setPalette(palette);
    }
}

using design::qs;

// One line of text, cut at the end when it does not fit (labels never cut by themselves).
class OneLineLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // The text is kept in full_, not in QLabel's own text, so text() stays empty and readers must
    // use fullText(). Both the size hint and the painting depend on it, hence the two updates.
    void setFullText(const QString& text) {
        if (full_ != text) {
            full_ = text;
            setToolTip(text);
            updateGeometry();
            update();
        }
    }
    [[nodiscard]] const QString& fullText() const noexcept { return full_; }
    // A minimum width of zero lets the layout squeeze the label as far as it must; the height
    // stays one line.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
    // Measured from full_, since QLabel's own hint knows nothing of it. A text 80.3 wide asks for
    // 81 + 1 = 82.
    [[nodiscard]] QSize sizeHint() const override {
        // Rounded up, so the whole text fits the width it asks for.
        return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(full_))) + 1,
                fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        // The cut is worked out at each paint from the current width, so a resize needs no
        // bookkeeping.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

OneLineLabel* oneLine(const QString& name, const QFont& font, QWidget* parent) {
    auto* label = new OneLineLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Up to its text's width, and shrinking below it when the row is narrow.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

// The label must come from oneLine(): the cast is unchecked, and one made by rowLabel() would be
// undefined behaviour. The row classes hold plain QLabel pointers because OneLineLabel is local to
// this file.
void setLine(QLabel* label, const QString& text) { static_cast<OneLineLabel*>(label)->setFullText(text); }

} // namespace

MatchPickRow::MatchPickRow(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    design::announceAsOption(this);
}

// A click leaves the checked state alone because nextCheckState() is empty, so the choice moves
// only when the owner calls this.
void MatchPickRow::setSelected(bool selected) {
    if (isChecked() != selected) {
        setChecked(selected);
    }
}

void MatchPickRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    paintBackground(painter, box);
    if (hasFocus()) {
        // Drawn after the background, which would otherwise cover it, and inset by 1 to stay
        // within the row.
        design::paintFocusRing(painter, box.adjusted(1, 1, -1, -1), 8);
    }
}

MatchCandidateRow::MatchCandidateRow(QWidget* parent) : MatchPickRow(parent) {
    setObjectName("candidateRow");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The poster is painted in the left margin: 10 + 38 + 10.
    row->setContentsMargins(10 + 38 + 10, 8, 10, 8);
    row->setSpacing(0);
    auto* column = new QVBoxLayout();
    column->setSpacing(3);
    auto* first = new QHBoxLayout();
    first->setSpacing(6);
    title_ = oneLine("candidateTitle", design::font(13, FontWeight::semibold), this);
    year_ = rowLabel("candidateYear", design::font(12), this);
    number_ = rowLabel("candidateNumber", design::font(10), this);
    // The title takes its own width (cut when the row is too narrow), the year
    // beside it, and the TMDB number at the far end.
    first->addWidget(title_);
    first->addWidget(year_);
    first->addSpacing(4);
    first->addStretch(1);
    first->addWidget(number_);
    column->addLayout(first);
    originalTitle_ = oneLine("candidateOriginalTitle", design::font(11), this);
    column->addWidget(originalTitle_);
    overview_ = rowLabel("candidateOverview", design::font(11), this);
    overview_->setWordWrap(true);
    // At most two lines.
    overview_->setMaximumHeight(2 * overview_->fontMetrics().lineSpacing());
    // An ignored width keeps a long overview from widening the row; it wraps in whatever width the
    // row gets.
    overview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(overview_);
    column->addStretch(1);
    row->addLayout(column, 1);
    // The poster is painted, not laid out, so the layout cannot know its height: 8 above, 56 of
    // poster and 8 below make 72.
    setMinimumHeight(8 + 56 + 8);
}

void MatchCandidateRow::present(const TMDBSearchMatchChoice& choice, bool selected, const QImage* poster) {
    tmdbID_ = choice.tmdbID;
    isFilm_ = choice.isFilm;
    posterPath_ = choice.posterPath.value_or("");
    const QString title = qs(choice.title);
    setLine(title_, title);
    design::setAccessibleName(this, title);
    design::setText(year_, choice.year ? QString::number(*choice.year) : QString());
    design::setShown(year_, choice.year.has_value());
    design::setText(number_, "TMDB " + QString::number(choice.tmdbID));
    // Shown only when it adds something: an original title that is absent, empty or equal to the
    // title hides the line.
    const bool showsOriginal =
        choice.originalTitle && !choice.originalTitle->empty() && *choice.originalTitle != choice.title;
    // A hidden line is emptied as well, so a reused row keeps nothing of its previous choice.
    setLine(originalTitle_, showsOriginal ? qs(*choice.originalTitle) : QString());
    design::setShown(originalTitle_, showsOriginal);
    const bool showsOverview = choice.overview && !choice.overview->empty();
    design::setText(overview_, showsOverview ? qs(*choice.overview) : QString());
    design::setShown(overview_, showsOverview);
    setSelected(selected);
    setPoster(poster);
}

void MatchCandidateRow::setPoster(const QImage* poster) {
    const QImage wanted = poster ? *poster : QImage();
    // Copies of one QImage share a cache key, so the same poster set again costs no repaint and no
    // pixel comparison. Null images have equal keys too.
    if (poster_.cacheKey() != wanted.cacheKey()) {
        poster_ = wanted;
        update();
    }
}

void MatchCandidateRow::paintBackground(QPainter& painter, const QRectF& box) {
    design::paintCard(painter, box, 8, isSelected() ? Token::accentLine2 : Token::rowLine,
                      isSelected() ? Token::accentBg : Token::window);
}

void MatchCandidateRow::paintEvent(QPaintEvent* event) {
    // First, because the background covers the whole row. Its painter has ended by the time it
    // returns, so a second one can be opened on the row below.
    MatchPickRow::paintEvent(event);
    tint(title_, Token::text);
    tint(year_, Token::text3);
    tint(number_, Token::text4);
    tint(originalTitle_, Token::text3);
    tint(overview_, Token::text3);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Must agree with the constructor: 10 + 38 + 10 = 58 is its left margin, and 8 + 56 + 8 its
    // minimum height.
    const QRectF cell(10, 8, 38, 56);
    const QPainterPath shape = design::roundedShape(cell, 4);
    painter.fillPath(shape, colour(Token::track));
    if (!poster_.isNull()) {
        // Filled with its proportions kept; the overflow clipped.
        painter.save();
        painter.setClipPath(shape);
        // A 200 x 300 poster becomes 38 x 57: the full width is covered, and centring puts its top
        // at 7.5, so half a unit is clipped above and below.
        const QSizeF size = QSizeF(poster_.size()).scaled(cell.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(cell.center().x() - size.width() / 2, cell.center().y() - size.height() / 2,
                            size.width(), size.height());
        painter.drawImage(target, poster_);
        painter.restore();
    } else {
        design::drawSymbol(painter, cell, isFilm_ ? "movie" : "tv", Token::text4, 13);
    }
    // Last, so that the border lies over the picture's edge.
    design::strokeInside(painter, cell, 4, colour(Token::line));
}

MatchEpisodeRow::MatchEpisodeRow(QWidget* parent) : MatchPickRow(parent) {
    setObjectName("episodeRow");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(10);
    QFont codeFont = design::font(11.5, FontWeight::semibold);
    codeFont.setStyleHint(QFont::Monospace);
    codeFont.setFamilies({"DejaVu Sans Mono", "monospace"});
    code_ = rowLabel("episodeCode", codeFont, this);
    // A fixed width makes the titles start at the same place in every row.
    code_->setFixedWidth(52);
    row->addWidget(code_);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    title_ = oneLine("episodeTitle", design::font(12.5), this);
    badge_ = new design::CompactBadge("Title match", Token::insFg, Token::insBg, this);
    badge_->setObjectName("titleMatch");
    titleRow->addWidget(title_);
    titleRow->addWidget(badge_);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    overview_ = oneLine("episodeOverview", design::font(11), this);
    column->addWidget(overview_);
    row->addLayout(column, 1);
    row->addSpacing(6);
    airDate_ = rowLabel("episodeAirDate", design::font(11), this);
    row->addWidget(airDate_);
}

void MatchEpisodeRow::present(const match::EpisodeRowView& view, std::int64_t episodeNumber, bool selected) {
    episodeNumber_ = episodeNumber;
    design::setText(code_, view.placeCode);
    const QString title = qs(view.title);
    setLine(title_, title);
    design::setAccessibleName(this, qs(view.placeCode) + " " + title);
    design::setShown(badge_, view.titleMatch);
    setLine(overview_, view.overview ? qs(*view.overview) : QString());
    design::setShown(overview_, view.overview.has_value());
    design::setText(airDate_, view.airDate ? qs(*view.airDate) : QString());
    design::setShown(airDate_, view.airDate.has_value());
    // Compared before setSelected() below, which would make both sides equal and leave the font as
    // it was. The constructor's regular weight matches the unselected state a row starts in.
    if (selected != isSelected()) {
        title_->setFont(design::font(12.5, selected ? FontWeight::semibold : FontWeight::regular));
    }
    setSelected(selected);
}

// isHidden() reports the badge's own flag, so the answer holds even while the sheet itself is not
// on screen; isVisible() would not.
bool MatchEpisodeRow::showsTitleMatch() const { return !badge_->isHidden(); }

// Also sets the label colours, since this hook runs at every paint. An unselected row paints no
// card, so what lies behind it shows through.
void MatchEpisodeRow::paintBackground(QPainter& painter, const QRectF& box) {
    tint(code_, isSelected() ? Token::accentText : Token::text3);
    tint(title_, Token::text);
    tint(overview_, Token::text3);
    tint(airDate_, Token::text3);
    if (isSelected()) {
        design::paintCard(painter, box, 7, Token::accentLine2, Token::accentBg);
    }
}

} // namespace tessary
