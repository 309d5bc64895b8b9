#include "support/DesignTestSupport.hpp"
#include "support/TabChain.hpp"
#include "app/widgets/support/HeldQtPool.hpp"
#include "app/widgets/support/Settling.hpp"

#include "widgets/design/CardFrame.hpp"
#include "widgets/design/CardImages.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/DSToolbarAction.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/MeasuredLabel.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/ShapedTexts.hpp"
#include "widgets/design/SmallControls.hpp"
#include "widgets/design/Symbols.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QStyleOptionToolBar>
#include <QToolBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessary::design {
namespace {

using testing::ForcedAppearance;
using testing::near;
using testing::rendered;

QColor withAlpha(QColor colour, double opacity) {
    colour.setAlpha(static_cast<int>(std::lround(opacity * 255)));
    return colour;
}

class DesignControls : public ::testing::Test {
protected:
    ForcedAppearance appearance{Appearance::light};
};

// Each kind's fill and outline, at the opacity of its state; disabled wins over pressed.
TEST_F(DesignControls, ButtonKindsPaintTheirTokensAtTheirOpacity) {
    struct Case {
        ButtonKind kind;
        bool enabled;
        bool down;
        Token fill;
        std::optional<Token> edge; // the outline at the middle of the top edge, where solid
        double opacity;
    };
    const Case cases[] = {
        {ButtonKind::plain, true, false, Token::controlBg, Token::control, 1.0},
        {ButtonKind::plain, true, true, Token::controlBg, Token::control, 0.8},
        {ButtonKind::danger, true, false, Token::controlBg, Token::badLine, 1.0},
        {ButtonKind::primary, true, false, Token::accent, std::nullopt, 1.0},
        {ButtonKind::primary, false, false, Token::accent, std::nullopt, 0.45},
        {ButtonKind::primary, false, true, Token::accent, std::nullopt, 0.45},
        {ButtonKind::dashed, false, false, Token::subtle, std::nullopt, 0.45},
    };
    for (const auto& row : cases) {
        DSButton button(row.kind, 26, false, QStringLiteral("Save"));
        button.resize(button.sizeHint());
        button.setEnabled(row.enabled);
        button.setDown(row.down);
        const QImage image = rendered(button);
        const auto where = ::testing::Message() << "kind " << static_cast<int>(row.kind) << " enabled "
                                                << row.enabled << " down " << row.down;
        // Inside the padding, clear of label and outline.
        EXPECT_TRUE(near(image.pixelColor(4, 13), withAlpha(colour(row.fill), row.opacity))) << where;
        if (row.kind == ButtonKind::dashed) {
            continue; // its edge is dashes and gaps: see the next test
        }
        const QColor edge = image.pixelColor(image.width() / 2 + 1, 0);
        EXPECT_TRUE(near(edge, withAlpha(colour(row.edge.value_or(row.fill)), row.opacity), 6))
            << where << " edge " << edge.name(QColor::HexArgb).toStdString();
    }
}

TEST_F(DesignControls, DashedOutlineAlternatesFourOnThreeOff) {
    DSButton button(ButtonKind::dashed, 26, false, QStringLiteral("Add Files…"));
    button.resize(120, 26);
    const QImage image = rendered(button);
    QString row;
    for (int x = 10; x < 38; ++x) {
        const QColor pixel = image.pixelColor(x, 0);
        row += near(pixel, colour(Token::dashed), 8) ? QLatin1Char('#')
               : near(pixel, colour(Token::subtle), 8) ? QLatin1Char('.')
                                                        : QLatin1Char('?');
    }
    // The pattern starts at the path's origin; along the straight top edge it repeats every 7 px.
    EXPECT_TRUE(row.contains(QStringLiteral("####...####...####"))) << row.toStdString();
}

// A card picture is the shape itself (filled, its line along it, dashed or not)
// at any size and pixel ratio, made and copied with Qt's pool held: a fill the
// pool had to share would wait until the watchdog let go.
TEST(DesignCards, PicturesAreTheShapeDrawnAndNeverWaitOnQtsPool) {
    const QColor fill(40, 90, 200, 200);
    const QColor line(230, 120, 20);
    struct Case {
        const char* what;
        QSize size;
        qreal ratio;
        CardLook look;
    };
    const std::vector<Case> cases{
        {"list row", {300, 62}, 1, {0.5, 8, fill, 0.5, 8, line, 1, {}}},
        // The same look at other sizes, stretched from the corners the first made.
        {"list row, taller and wider", {520, 140}, 1, {0.5, 8, fill, 0.5, 8, line, 1, {}}},
        {"list row, shorter than its corners", {300, 14}, 1, {0.5, 8, fill, 0.5, 8, line, 1, {}}},
        {"tall fill only", {160, 420}, 1, {0, 12, fill}},
        {"line only, 2 px", {500, 300}, 1, {0, 0, Qt::transparent, 1, 5, line, 2, {}}},
        {"capsule", {40, 22}, 1, {0, 11, fill, 0.5, 10.5, line, 1, {}}},
        {"narrower than its corners", {9, 120}, 1, {0.5, 8, fill, 0.5, 8, line, 1, {}}},
        {"ratio 2", {200, 90}, 2, {0.5, 6, fill, 0.5, 6, line, 1, {}}},
        {"dashed drop zone", {480, 260}, 1, {1, 12, fill, 1, 12, line, 2, {3, 2}}},
        {"dashed, 1 px", {300, 140}, 1, {0.5, 8, fill, 0.5, 8, line, 1, {4, 3}}},
        // A radius past what the sides hold makes corners larger than their
        // cache's whole budget (the curve itself is clamped, small enough that
        // a tile's rows stay under Qt's split): they are made for the one draw.
        {"corners too large to keep", {160, 1700}, 1, {0.5, 850, fill, 0.5, 850, line, 1, {}}},
        {"dashed, corners too large to keep", {160, 1700}, 1, {1, 850, fill, 1, 850, line, 2, {3, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QSize pixels = c.size * c.ratio;
        QImage expected(pixels, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(c.ratio, c.ratio);
            const QRectF card(QPointF(0, 0), QSizeF(c.size));
            const auto shape = [&card](qreal inset, qreal radius) {
                return roundedShape(card.adjusted(inset, inset, -inset, -inset), radius);
            };
            painter.fillPath(shape(c.look.fillInset, c.look.fillRadius), c.look.fill);
            QPen pen(c.look.line, c.look.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            if (!c.look.dashes.isEmpty()) pen.setDashPattern(c.look.dashes);
            painter.strokePath(shape(c.look.lineInset, c.look.lineRadius), pen);
        }
        QImage actual(pixels, QImage::Format_ARGB32_Premultiplied);
        actual.setDevicePixelRatio(c.ratio);
        actual.fill(Qt::transparent);
        {
            testing::HeldQtPool held;
            QPainter painter(&actual);
            drawCard(painter, QRect(QPoint(0, 0), c.size), c.look);
            painter.end();
            EXPECT_FALSE(held.lapsed());
        }
        const testing::ImageDifference differs = testing::imageDifference(actual, expected);
        EXPECT_LE(differs.worst, 3) << "at " << differs.at.x() << ',' << differs.at.y();
    }
}

// A framed picture (a thumbnail) is its backdrop, the picture scaled to fill or
// fit inside the frame and clipped to its rounded shape, and the line, made with
// Qt's pool held.
TEST(DesignCards, FramedPicturesFillOrFitTheirFrameWithoutQtsPool) {
    QImage picture(400, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 30, 30));
    const QColor backdrop(20, 20, 20);
    const QColor line(0, 200, 0);
    const auto framed = [&](bool filled) {
        QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        testing::HeldQtPool held;
        {
            QPainter painter(&image);
            drawFramedPicture(painter, image.rect(), picture, {5, backdrop, line, 0, filled});
        }
        EXPECT_FALSE(held.lapsed());
        return image;
    };
    const QImage filled = framed(true);
    const QImage fitted = framed(false);
    EXPECT_TRUE(near(filled.pixelColor(80, 10), picture.pixelColor(0, 0))) << "filled to the top";
    EXPECT_TRUE(near(fitted.pixelColor(80, 10), backdrop)) << "fitted: the backdrop above the picture";
    EXPECT_TRUE(near(fitted.pixelColor(80, 60), picture.pixelColor(0, 0)));
    EXPECT_TRUE(near(filled.pixelColor(80, 0), line, 8)) << "the line along the top";
    EXPECT_EQ(filled.pixelColor(0, 0).alpha(), 0) << "clipped to the rounded shape";
}

// A line is cut only where it does not fit, exactly where Qt's own elision cuts
// it, whatever the width and mode.
TEST(DesignTexts, ShapedLinesAreCutAsQtCutsThem) {
    const QFont face = font(12.5);
    const QString text = QStringLiteral("Sort title (optional)");
    const int natural = QFontMetrics(face).horizontalAdvance(text);
    ShapedTexts texts(64);
    for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle, Qt::ElideLeft}) {
        for (const int width : {natural + 20, natural + 1, natural, natural - 1, natural / 2, 8}) {
            EXPECT_EQ(texts.line(text, face, width, mode).text(), QFontMetrics(face).elidedText(text, mode, width))
                << "mode " << mode << ", width " << width << " of " << natural;
        }
    }
}

TEST_F(DesignControls, ButtonWidthAndFontFollowKindHeightAndFull) {
    DSButton compact(ButtonKind::plain, 29.9, false, QStringLiteral("Save"));
    DSButton tall(ButtonKind::plain, 30, false, QStringLiteral("Save"));
    const double compactLabel = QFontMetricsF(font(12)).horizontalAdvance(QStringLiteral("Save"));
    const double tallLabel = QFontMetricsF(font(13)).horizontalAdvance(QStringLiteral("Save"));
    EXPECT_EQ(compact.sizeHint(), QSize(static_cast<int>(std::ceil(compactLabel + 24)), 30));
    EXPECT_EQ(tall.sizeHint().width(), static_cast<int>(std::ceil(tallLabel + 24)));

    // A count keeps the button's width while it keeps its number of digits.
    DSButton count(ButtonKind::primary, 28, false, QStringLiteral("Save 1,111 Files"));
    const int ones = count.sizeHint().width();
    count.setTitle(QStringLiteral("Save 1,808 Files"));
    EXPECT_EQ(count.sizeHint().width(), ones);
    count.setTitle(QStringLiteral("Save 11,111 Files"));
    EXPECT_GT(count.sizeHint().width(), ones);

    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* full = new DSButton(ButtonKind::primary, 26, true, QStringLiteral("OK"), &row);
    layout->addWidget(full);
    row.resize(400, 40);
    row.show();
    ASSERT_TRUE(testing::windowSettled(row));
    EXPECT_EQ(full->width(), 400);
    EXPECT_EQ(full->height(), 26);
}

// Tab reaches each button, Space and Return click it, the ring shows only with focus,
// and the accessible name follows the title.
TEST_F(DesignControls, ButtonsTakeTabFocusAndKeysAndShowAFocusRing) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* first = new DSButton(ButtonKind::plain, 26, false, QStringLiteral("Add Files…"), &window);
    auto* second = new DSButton(ButtonKind::primary, 26, false, QStringLiteral("Save 1 File"), &window);
    first->setObjectName(QStringLiteral("addFiles"));
    second->setObjectName(QStringLiteral("save"));
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ModelTestSupport::hangBoundMs));
    window.activateWindow();
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());

    QSignalSpy clicks(second, &QAbstractButton::clicked);
    QTest::keyClick(second, Qt::Key_Space);
    QTest::keyClick(second, Qt::Key_Return);
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks.count(), 3);
    second->setEnabled(false);
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 3);
    second->setEnabled(true);
    second->setFocus();

    // The ring: accent at the edge of the focused button, none on the other one.
    const QImage focused = rendered(*second);
    EXPECT_TRUE(near(focused.pixelColor(focused.width() / 2, 0), colour(Token::accent), 30));
    EXPECT_TRUE(near(focused.pixelColor(focused.width() / 2, 2), colour(Token::window), 60));
    const QImage unfocused = rendered(*first);
    EXPECT_TRUE(near(unfocused.pixelColor(unfocused.width() / 2 + 1, 0), colour(Token::control), 6));

    EXPECT_EQ(testing::spokenName(second), QStringLiteral("Save 1 File"));
    second->setTitle(QStringLiteral("Save 2 Files"));
    EXPECT_EQ(testing::spokenName(second), QStringLiteral("Save 2 Files"));
    second->setFixedAccessibleName(QStringLiteral("Save all ready files"));
    second->setTitle(QStringLiteral("Save 3 Files"));
    EXPECT_EQ(testing::spokenName(second), QStringLiteral("Save all ready files"));
}

TEST_F(DesignControls, BarFillsItsLimitedFraction) {
    struct Case {
        double value;
        bool quarterFilled;
        bool threeQuartersFilled;
    };
    const Case cases[] = {{-0.2, false, false}, {0.5, true, false}, {1.7, true, true}, {std::nan(""), true, true}};
    for (const auto& row : cases) {
        Bar bar(row.value, Token::accent, 6, Token::track);
        bar.resize(200, 6);
        const QImage image = rendered(bar);
        const auto expected = [](bool filled) { return colour(filled ? Token::accent : Token::track); };
        EXPECT_TRUE(near(image.pixelColor(50, 3), expected(row.quarterFilled))) << row.value;
        EXPECT_TRUE(near(image.pixelColor(150, 3), expected(row.threeQuartersFilled))) << row.value;
    }
}

TEST_F(DesignControls, SmallLabelsKeepTheirTextAndIdealSize) {
    Caps caps(QStringLiteral("Synopsis"));
    EXPECT_EQ(caps.text(), QStringLiteral("SYNOPSIS"));
    // Capitals without the user's locale: no dotted capital I under Turkish.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    caps.setCaption(QStringLiteral("title"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(caps.text(), QStringLiteral("TITLE"));

    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* chip = new Chip(QStringLiteral("Season 2"), Token::blueChipFg, Token::blueChipBg, &row);
    auto* badge = new CompactBadge(QStringLiteral("NFO"), Token::tag, Token::tagBg, &row);
    layout->addWidget(chip);
    layout->addWidget(badge);
    row.resize(20, 20);
    row.show();
    ASSERT_TRUE(testing::windowSettled(row));
    EXPECT_EQ(chip->size(), chip->sizeHint());
    EXPECT_EQ(badge->size(), badge->sizeHint());
    const QFontMetricsF chipMetrics(font(11, FontWeight::medium));
    EXPECT_EQ(chip->sizeHint().width(),
              static_cast<int>(std::ceil(chipMetrics.horizontalAdvance(QStringLiteral("Season 2")) + 14)));
    EXPECT_EQ(pixelSizeOf(badge->font()), 9.5);
}

// A child that covers the whole card is clipped to the rounded shape and lies under
// the card's outline.
TEST_F(DesignControls, CardFrameClipsItsContentAndOutlinesIt) {
    QWidget window;
    auto& card = *new CardFrame(10, Token::cardLine, Token::window, &window);
    auto* band = new QWidget(&card);
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, colour(Token::header));
    band->setPalette(palette);
    card.resize(200, 100);
    band->setGeometry(card.rect());
    window.resize(card.size());
    window.show();
    ASSERT_TRUE(testing::windowSettled(window));
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(near(image.pixelColor(1, 1), colour(Token::header)));
    EXPECT_TRUE(near(image.pixelColor(100, 0), colour(Token::cardLine), 3));
    EXPECT_TRUE(near(image.pixelColor(100, 50), colour(Token::header)));
}

TEST_F(DesignControls, SymbolsAreTintedAndCached) {
    EXPECT_TRUE(hasSymbol(QStringLiteral("sell-fill")));
    EXPECT_FALSE(hasSymbol(QStringLiteral("no-such-symbol")));
    EXPECT_TRUE(symbol(QStringLiteral("no-such-symbol"), colour(Token::accent), 16).isNull());

    const QPixmap tinted = symbol(QStringLiteral("sell-fill"), colour(Token::ok), 16, 2.0);
    EXPECT_EQ(tinted.size(), QSize(32, 32));
    EXPECT_EQ(tinted.devicePixelRatio(), 2.0);
    EXPECT_EQ(symbol(QStringLiteral("sell-fill"), colour(Token::ok), 16, 2.0).cacheKey(), tinted.cacheKey());
    const QImage image = tinted.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                ++opaque;
                ASSERT_EQ(pixel.rgb(), colour(Token::ok).rgb());
            }
        }
    }
    EXPECT_GT(opaque, 100);
}

TEST_F(DesignControls, FontsKeepFractionalPixelSizes) {
    const QFont small = font(9.5, FontWeight::semibold);
    EXPECT_DOUBLE_EQ(pixelSizeOf(small), 9.5);
    EXPECT_EQ(small.weight(), QFont::DemiBold);
    EXPECT_EQ(QFontInfo(small).family(), QStringLiteral("Inter"));
}

} // namespace
} // namespace tessary::design

namespace tessary::design {
namespace {

// Views read the tokens while painting: forcing another appearance repaints a shown
// view in the new colours, and the stock widgets' palette follows.
TEST(DesignAppearance, ForcedAppearanceRepaintsWithItsTokens) {
    testing::ForcedAppearance light(Appearance::light);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* card = new CardFrame(8, Token::cardLine, Token::window, &window);
    card->setMinimumSize(80, 40);
    layout->addWidget(card);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ModelTestSupport::hangBoundMs));

    int paints = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* target) : count(target) {}
        bool eventFilter(QObject*, QEvent* event) override {
            *count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter(&paints);
    card->installEventFilter(&counter);

    const auto centre = [&] {
        return window.grab().toImage().pixelColor(card->geometry().center());
    };
    EXPECT_EQ(centre().rgb(), QColor(0xFFFFFF).rgb());
    paints = 0;
    {
        testing::ForcedAppearance dark(Appearance::dark);
        EXPECT_TRUE(ModelTestSupport::waitUntil([&] { return paints > 0; }));
        EXPECT_EQ(centre().rgb(), QColor(0x1E1E20).rgb());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgb(), QColor(0x1E1E20).rgb());
        EXPECT_EQ(T::rowLine().rgb(), QColor(0x303033).rgb());
    }
    testing::ForcedAppearance contrast(Appearance::highContrastLight);
    EXPECT_EQ(T::rowLine().rgb(), QColor(0xA9A9B2).rgb());
    testing::ForcedAppearance none(std::nullopt);
    EXPECT_EQ(T::window().rgb(), QColor(0xFFFFFF).rgb());
}

std::uint32_t valueOf(const QColor& colour) {
    return static_cast<std::uint32_t>(colour.rgb()) & 0xFFFFFFU;
}

// A scroll bar whose style option the test can read.
class OpenScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    [[nodiscard]] QStyleOptionSlider option() const {
        QStyleOptionSlider result;
        initStyleOption(&result);
        return result;
    }
};

// Slim bars without arrow (or first and last) buttons, the thumb along the whole groove
// and clearly apart from its track in every appearance; a click at either end pages
// instead of stepping.
TEST(DesignScrollBars, SlimWithoutArrowButtonsAndAThumbApartFromItsTrack) {
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        for (const Appearance appearance : allAppearances) {
            testing::ForcedAppearance forced(appearance);
            const auto where = ::testing::Message()
                               << (orientation == Qt::Vertical ? "vertical " : "horizontal ")
                               << appearanceName(appearance);
            OpenScrollBar bar(orientation);
            bar.setRange(0, 100);
            bar.setPageStep(100);
            bar.setValue(100);
            const QSize hint = bar.sizeHint();
            EXPECT_EQ(orientation == Qt::Vertical ? hint.width() : hint.height(), scrollBarExtent) << where;
            bar.resize(orientation == Qt::Vertical ? QSize(scrollBarExtent, 200) : QSize(200, scrollBarExtent));
            const QStyleOptionSlider option = bar.option();
            QStyle* style = bar.style();
            for (const auto part : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine,
                                    QStyle::SC_ScrollBarFirst, QStyle::SC_ScrollBarLast}) {
                EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar).isEmpty())
                    << where << " part " << part;
            }
            const QRect groove = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar);
            const QRect thumb = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
            EXPECT_TRUE(groove.contains(thumb)) << where;
            // Half the whole on the page, at the end: the second half of the groove.
            EXPECT_EQ(orientation == Qt::Vertical ? thumb.bottom() : thumb.right(),
                      orientation == Qt::Vertical ? groove.bottom() : groove.right())
                << where;
            const QPoint nearStart = orientation == Qt::Vertical ? QPoint(5, 1) : QPoint(1, 5);
            EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, nearStart, &bar),
                      QStyle::SC_ScrollBarSubPage)
                << where;

            const QImage image = rendered(bar);
            const QColor thumbPixel = image.pixelColor(thumb.center());
            const QRect page = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubPage, &bar);
            const QColor trackPixel = image.pixelColor(page.center());
            EXPECT_EQ(valueOf(thumbPixel), resolve(scrollThumb(false), appearance)) << where;
            EXPECT_EQ(valueOf(trackPixel), resolve(scrollTrack, appearance)) << where;
            EXPECT_GE(contrastRatio(valueOf(thumbPixel), valueOf(trackPixel)), 3.0) << where;
        }
    }
}

// The main window's tool bar looks as Fusion draws it, pixel for pixel, in every
// appearance (its edges filled instead of drawn as lines).
TEST(DesignToolBar, MainWindowToolBarLooksAsFusionDrawsIt) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const Appearance appearance : allAppearances) {
        testing::ForcedAppearance forced(appearance);
        QMainWindow window;
        QToolBar* bar = window.addToolBar(QStringLiteral("Toolbar"));
        QStyleOptionToolBar option;
        option.initFrom(bar);
        option.rect = QRect(0, 0, 480, 38);
        option.state |= QStyle::State_Horizontal;
        option.toolBarArea = Qt::TopToolBarArea;
        option.positionOfLine = QStyleOptionToolBar::OnlyOne;
        const auto paintedBy = [&](const QStyle& style) {
            QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            style.drawControl(QStyle::CE_ToolBar, &option, &painter, bar);
            return image;
        };
        const QImage ours = paintedBy(*QApplication::style());
        EXPECT_EQ(ours, paintedBy(*fusion)) << appearanceName(appearance);
        EXPECT_NE(ours.pixel(10, 36), ours.pixel(10, 10)) << "the foot's line is drawn";
    }
}

// A label's remembered heights follow whatever its lines depend on: after each
// change it answers as a plain label set up the same way does, at every width.
TEST(DesignMeasuredLabel, HeightsFollowTheTextFontMarginsAndWrapping) {
    MeasuredLabel measured;
    QLabel plain;
    const std::vector<std::pair<std::string, std::function<void(QLabel&)>>> changes = {
        {"wrapped text", [](QLabel& l) { l.setWordWrap(true); l.setText(QStringLiteral("A synopsis long enough to wrap onto several lines at the narrower widths below")); }},
        {"another text", [](QLabel& l) { l.setText(QStringLiteral("Short")); }},
        {"a longer text again", [](QLabel& l) { l.setText(QStringLiteral("Back to a text that wraps onto a second and a third line when narrow")); }},
        {"a larger font", [](QLabel& l) { l.setFont(font(18)); }},
        {"margins", [](QLabel& l) { l.setContentsMargins(12, 4, 30, 4); }},
        {"a margin and an indent", [](QLabel& l) { l.setMargin(3); l.setIndent(10); }},
        {"no wrapping", [](QLabel& l) { l.setWordWrap(false); }},
        {"wrapping again", [](QLabel& l) { l.setWordWrap(true); }},
    };
    for (const auto& [name, change] : changes) {
        change(measured);
        change(plain);
        for (const int width : {400, 120, 60, 400, 120, 250, 90, 60}) {
            EXPECT_EQ(measured.heightForWidth(width), plain.heightForWidth(width)) << name << " at " << width;
        }
    }
}

// A scroll area keeps its bar beside the viewport, never over it.
TEST(DesignScrollBars, ScrollAreasLeaveRoomForTheirBar) {
    QListWidget list;
    for (int index = 0; index < 60; ++index) list.addItem(QStringLiteral("Row %1").arg(index));
    list.resize(200, 150);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, ModelTestSupport::hangBoundMs));
    ASSERT_TRUE(testing::windowSettled(list));
    QScrollBar* bar = list.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QRect barRect(bar->mapTo(&list, QPoint(0, 0)), bar->size());
    const QRect viewportRect(list.viewport()->mapTo(&list, QPoint(0, 0)), list.viewport()->size());
    EXPECT_FALSE(barRect.intersects(viewportRect));
}

// Disabled text reads as disabled, and a placeholder as no value, in every appearance:
// the palette of the stock widgets, a painted text field's, and a symbol's disabled icon.
TEST(DesignText, DisabledAndPlaceholderColoursStandApartFromValues) {
    for (const Appearance appearance : allAppearances) {
        testing::ForcedAppearance forced(appearance);
        const auto where = std::string(appearanceName(appearance));
        const QPalette palette = QApplication::palette();
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            EXPECT_GE(contrastRatio(valueOf(palette.color(QPalette::Disabled, role)),
                                    valueOf(palette.color(QPalette::Active, role))),
                      3.0)
                << where << " role " << role;
        }
        EXPECT_GE(contrastRatio(valueOf(palette.color(QPalette::PlaceholderText)),
                                valueOf(palette.color(QPalette::Text))),
                  3.0)
            << where;

        QLineEdit field;
        applyPaintedFieldColours(field);
        const QPalette fieldColours = field.palette();
        EXPECT_EQ(valueOf(fieldColours.color(QPalette::PlaceholderText)), placeholderText(appearance)) << where;
        EXPECT_EQ(valueOf(fieldColours.color(QPalette::Disabled, QPalette::Text)), disabledText(appearance)) << where;
        EXPECT_EQ(valueOf(fieldColours.color(QPalette::Active, QPalette::Text)), resolve(Token::text, appearance))
            << where;

        // The symbol's most opaque pixel shows its tint; the corners stay clear.
        const QIcon icon = symbolIcon(QStringLiteral("search"));
        for (const auto mode : {QIcon::Normal, QIcon::Disabled}) {
            const QImage image = icon.pixmap(QSize(16, 16), 1.0, mode).toImage();
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << where;
            QColor strongest(Qt::transparent);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (pixel.alpha() > strongest.alpha()) strongest = pixel;
                }
            }
            EXPECT_GT(strongest.alpha(), 200) << where;
            strongest.setAlpha(255);
            const QColor expected = mode == QIcon::Disabled ? disabledTextColour() : colour(Token::text);
            EXPECT_TRUE(near(strongest, expected, 6))
                << where << " mode " << mode << " " << strongest.name(QColor::HexArgb).toStdString() << " "
                << expected.name(QColor::HexArgb).toStdString();
        }
    }
}

// A tool bar item of the design's look: its button follows the action and triggers it.
TEST(DesignToolbarAction, ButtonFollowsAndTriggersItsAction) {
    QToolBar bar;
    auto* action = new DSToolbarAction(ButtonKind::primary, 28, &bar);
    action->setText(QStringLiteral("Save 2 Files"));
    action->setSymbol(QStringLiteral("sell-fill"));
    bar.addAction(action);
    auto* button = qobject_cast<DSButton*>(bar.widgetForAction(action));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->kind(), ButtonKind::primary);
    EXPECT_EQ(button->text(), "Save 2 Files");
    EXPECT_EQ(button->height(), 28);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, ModelTestSupport::hangBoundMs));

    QSignalSpy triggered(action, &QAction::triggered);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);

    action->setText(QStringLiteral("Save 3 Files"));
    action->setToolTip(QStringLiteral("Save all ready files"));
    action->setEnabled(false);
    EXPECT_EQ(button->text(), "Save 3 Files");
    EXPECT_EQ(testing::spokenName(button), "Save 3 Files");
    EXPECT_EQ(button->toolTip(), "Save all ready files");
    EXPECT_FALSE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);
    action->setVisible(false);
    EXPECT_TRUE(ModelTestSupport::waitUntil([&] { return !button->isVisible(); }));
}

} // namespace
} // namespace tessary::design
