/*
 * Builds the window-modal crop sheet and keeps its texts in step with the frame. CropArea owns the
 * current rectangle; its change signal runs apply, which reads the rectangle back and refreshes
 * the size, the warning, the Reset button and the error row. The Crop button and the Return and
 * Enter keys lead to applyCrop, which either hands the result to onCrop_ and accepts, or stores a
 * message and leaves the sheet open. The small widgets at the top look up their colours while
 * painting and hold none themselves.
 */
#include "widgets/crop/CropSheetDialog.hpp"

#include "presenters/crop/CropSheetView.hpp"
#include "widgets/crop/CropArea.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/SmallControls.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

using design::Token;

// One line of text in a token's colour, read when painting; a symbol may lead it.
class CropTextLine final : public QWidget {
public:
    CropTextLine(const QString& name, const QString& text, QFont font, Token ink, QWidget* parent,
                 QString symbol = {}, double symbolSize = 0, Token symbolInk = Token::text3)
        : QWidget(parent), text_(text), ink_(ink), symbol_(std::move(symbol)), symbolSize_(symbolSize),
          symbolInk_(symbolInk) {
        setObjectName(name);
        setFont(std::move(font));
        setAccessibleName(text);
        design::announceAsText(this);
        // The height stays at the hint, so a layout with room to spare gives it to other items
        // instead of stretching the line.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setText(const QString& text) {
        if (text_ != text) {
            text_ = text;
            setAccessibleName(text);
            // The width hint depends on the text. Without this the layout would keep the old width
            // and a longer text would be cut with an ellipsis.
            updateGeometry();
            update();
        }
    }
    [[nodiscard]] const QString& text() const noexcept { return text_; }
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        const double lead = symbol_.isEmpty() ? 0 : symbolSize_ + 6;
        // Rounded up with one point to spare, so that rounding does not elide a text that fits: a
        // symbol of 11.5 with its gap of 6 and a text of 60.2 make 77.7, giving 79.
        return {static_cast<int>(std::ceil(lead + metrics.horizontalAdvance(text_))) + 1,
                static_cast<int>(std::ceil(std::max(metrics.height(), symbolSize_)))};
    }
    // A minimum width of zero lets a crowded row squeeze the line; paintEvent then shortens the
    // text to the width left.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        double x = 0;
        if (!symbol_.isEmpty()) {
            design::drawSymbol(painter, QRectF(0, (height() - symbolSize_) / 2, symbolSize_, symbolSize_), symbol_,
                               symbolInk_, symbolSize_);
            x = symbolSize_ + 6;
        }
        painter.setPen(design::colour(ink_));
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, width() - x));
    }

private:
    QString text_;
    Token ink_;
    QString symbol_;
    double symbolSize_;
    Token symbolInk_;
};

// A full-width band on a token fill with a one-point rule along its top or bottom edge.
class CropBand final : public QWidget {
public:
    enum class Rule { none, top, bottom };
    CropBand(const QString& name, design::Ink fill, Rule rule, QWidget* parent)
        : QWidget(parent), fill_(fill), rule_(rule) {
        setObjectName(name);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), design::colour(fill_));
        if (rule_ != Rule::none) {
            // The rule lies inside the band, over its fill. The layouts in the bands with a rule
            // therefore add one point to the margin on that side, written as "+ 1", to keep their
            // contents equally far from both edges.
            const int y = rule_ == Rule::top ? 0 : height() - 1;
            painter.fillRect(QRect(0, y, width(), 1), design::colour(Token::rowLine));
        }
    }

private:
    design::Ink fill_;
    Rule rule_;
};

namespace {

// The warning badge: rounded, on the warning fill with its line inside the edge.
class WarningBadge final : public QWidget {
public:
    explicit WarningBadge(QWidget* parent) : QWidget(parent) { setObjectName("sizeWarning"); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        design::paintCard(painter, QRectF(rect()), 6, Token::warnLine, Token::warnBg);
    }
};

} // namespace

// Stacks header, picture, size row, error row and footer without gaps. The texts that depend on
// the frame start empty and are filled by the apply call at the end, before the sheet can be
// shown.
CropSheetDialog::CropSheetDialog(QWidget* parent, PendingCropArtwork pending, CropAction onCrop)
    : QDialog(parent), pending_(std::move(pending)), onCrop_(std::move(onCrop)) {
    setObjectName("cropSheet");
    setWindowTitle(QString::fromStdString(CropSheetView::heading(pending_)));
    design::closeWithWindowKeys(this);
    setWindowModality(Qt::WindowModal);
    setFixedSize(760, 580);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new CropBand("cropHeader", Token::chrome, CropBand::Rule::bottom, this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 13, 18, 13 + 1);
    headerRow->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new CropTextLine("cropHeading", QString::fromStdString(CropSheetView::heading(pending_)),
                                       design::font(15, design::FontWeight::semibold), Token::text, header));
    titles->addWidget(new CropTextLine("cropInstruction", CropSheetView::instruction, design::font(12), Token::text3,
                                       header));
    headerRow->addLayout(titles, 1);
    headerRow->addSpacing(8);
    auto* chip = new design::Chip(QString::fromStdString(pending_.shape.label()), Token::blueChipFg,
                                  Token::blueChipBg, header);
    chip->setObjectName("cropShape");
    headerRow->addWidget(chip);
    column->addWidget(header);

    // CropArea keeps only a reference to the artwork, so it is given the dialog's own member: the
    // argument has been moved from and ends with this constructor.
    area_ = new CropArea(pending_, this);
    // The picture takes all the height the bands leave. As the sheet's size is fixed, the error
    // row takes its height from here when it appears, and CropArea fits the picture again.
    column->addWidget(area_, 1);

    auto* info = new CropBand("cropInfo", Token::window, CropBand::Rule::top, this);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(18, 10 + 1, 18, 10);
    infoRow->setSpacing(10);
    const auto sizeFont = design::font(12.5, design::FontWeight::semibold);
    size_ = new CropTextLine("cropSize", {}, sizeFont, Token::text, info, "crop", 11.5, Token::text3);
    infoRow->addWidget(size_);
    infoRow->addWidget(new CropTextLine("cropSource", QString::fromStdString(CropSheetView::sourceText(pending_)),
                                        design::font(11.5), Token::text3, info));
    infoRow->addStretch(1);
    warning_ = new WarningBadge(info);
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(9, 4, 9, 4);
    warningText_ = new CropTextLine("sizeWarningText", {}, design::font(11.5, design::FontWeight::medium), Token::warnText,
                                    warning_, "warning-fill", 11, Token::warn);
    warningRow->addWidget(warningText_);
    infoRow->addWidget(warning_);
    column->addWidget(info);

    errorRow_ = new CropBand("cropError", design::Ink(Token::delBg, 0.5), CropBand::Rule::none, this);
    auto* errorLine = new QHBoxLayout(errorRow_);
    errorLine->setContentsMargins(18, 8, 18, 8);
    errorText_ = new CropTextLine("cropErrorText", {}, design::font(12), Token::bad, errorRow_, "warning-fill", 12,
                                  Token::bad);
    errorLine->addWidget(errorText_, 1);
    // Stays hidden until applyCrop has stored a message and apply shows it.
    errorRow_->hide();
    column->addWidget(errorRow_);

    auto* footer = new CropBand("cropFooter", Token::subtle, CropBand::Rule::top, this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(18, 12 + 1, 18, 12);
    footerRow->setSpacing(10);
    reset_ = new design::DSButton(design::ButtonKind::plain, 29, false, "Reset", footer);
    reset_->setObjectName("reset");
    cancel_ = new design::DSButton(design::ButtonKind::plain, 29, false, "Cancel", footer);
    cancel_->setObjectName("cancel");
    crop_ = new design::DSButton(design::ButtonKind::primary, 29, false, "Crop", footer);
    crop_->setObjectName("crop");
    footerRow->addWidget(reset_);
    footerRow->addStretch(1);
    footerRow->addWidget(cancel_);
    footerRow->addWidget(crop_);
    column->addWidget(footer);

    // Goes through setCropRect like a drag, so the resulting signal refreshes the texts and
    // decides anew whether Reset is shown.
    connect(reset_, &QAbstractButton::clicked, this,
            [this] { area_->setCropRect(CropSheetView::initialRect(pending_)); });
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(crop_, &QAbstractButton::clicked, this, &CropSheetDialog::applyCrop);
    connect(area_, &CropArea::cropRectChanged, this, &CropSheetDialog::apply);
    setTabOrder(reset_, cancel_);
    setTabOrder(cancel_, crop_);
    // CropArea sets its first rectangle without a signal, so the first refresh has to be called by
    // hand.
    apply();
}

CropSheetDialog* CropSheetDialog::open(QWidget* parent, const PendingCropArtwork& pending, CropAction onCrop,
                                       std::function<void()> dismissed) {
    auto* sheet = new CropSheetDialog(parent, pending, std::move(onCrop));
    // The returned pointer is good only until the sheet closes; a caller that keeps it longer must
    // watch for its deletion.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (dismissed) {
        // The finished signal comes after accept and reject alike, which covers both ways out.
        // After a successful crop it follows onCrop_, so the result has been handed over before
        // dismissed runs.
        connect(sheet, &QDialog::finished, sheet, [dismissed = std::move(dismissed)] { dismissed(); });
    }
    // Qualified because the static open of this class hides the one of QDialog. The call returns
    // at once, and the answer comes later through the callbacks.
    sheet->QDialog::open();
    return sheet;
}

// Derives everything shown from the area's rectangle and errorMessage_, so it can be called after
// any change and in any state.
void CropSheetDialog::apply() {
    const auto& rect = area_->cropRect();
    size_->setText(QString::fromStdString(CropSheetView::sizeText(rect)));
    const auto warning = CropSheetView::warningText(pending_.slot, rect);
    // Without a warning the old text is left in place; it is not seen, because the badge around it
    // is hidden just below.
    if (warning) {
        warningText_->setText(QString::fromStdString(*warning));
    }
    warning_->setVisible(warning.has_value());
    reset_->setVisible(CropSheetView::showsReset(pending_, rect));
    if (errorMessage_) {
        errorText_->setText(QString::fromStdString(*errorMessage_));
    }
    // A drag after a failed cut comes through here too and keeps the row visible, since nothing in
    // this class clears the message.
    errorRow_->setVisible(errorMessage_.has_value());
}

void CropSheetDialog::applyCrop() {
    // Cut here, in the button's action: the sheet waits for it, as the user does.
    auto asset = CropSheetView::cropped(pending_, area_->cropRect());
    // A failed cut leaves the sheet open with its frame, so the user can change the frame and try
    // again, or cancel. Neither onCrop_ nor accept is reached.
    if (!asset) {
        errorMessage_ = CropSheetView::cropFailedMessage;
        // Storing the message sends no signal, so the error row has to be refreshed here.
        apply();
        return;
    }
    // An empty action is allowed; the sheet then just closes. The asset is a local passed by
    // reference, so a receiver that needs it after the call must copy it.
    if (onCrop_) {
        onCrop_(*asset);
    }
    accept();
}

void CropSheetDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // "Crop" is the default button: Return crops unless the user moved the focus.
    crop_->setFocus(Qt::OtherFocusReason);
}

void CropSheetDialog::keyPressEvent(QKeyEvent* event) {
    // "Crop" is the default action and Escape "Cancel", wherever the focus is.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        // Key_Enter is the keypad's key and comes with KeypadModifier, which is why the test above
        // lets that modifier through. With Shift or Control held, the press goes to QDialog
        // instead.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            applyCrop();
            // Returning keeps QDialog's own handling of Return from acting on the same press a
            // second time; the Escape branch does likewise.
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            reject();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

} // namespace tessary
