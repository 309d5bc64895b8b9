#include "widgets/editors/InspectorTextFields.hpp"

#include "widgets/design/Fonts.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Palette.hpp"
#include "widgets/design/ShapedTexts.hpp"
#include "widgets/design/Tokens.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace tessary {

InspectorLineEdit::InspectorLineEdit(const QString& objectName, const QString& placeholder, std::optional<int> width,
                                     QWidget* parent, const QString& accessibleName)
    : QLineEdit(parent), givenWidth_(width) {
    setObjectName(objectName);
    setAccessibleName(accessibleName.isEmpty() ? placeholder : accessibleName);
    setPlaceholderText(placeholder);
    setFrame(false);
    setTextMargins(8, 0, 8, 0);
    setFixedHeight(26);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // A field of a given width asks for it first and leaves the rest of its row to
    // the fields and space that stretch; only a row without room narrows it.
    setSizePolicy(width ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(design::font(12.5));
    fitGivenWidth();
    changeEvent(nullptr);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showingStored_) {
            emit textEntered(text);
        }
    });
}

void InspectorLineEdit::showStoredText(const QString& text) {
    const bool outer = showingStored_;
    showingStored_ = true;
    setText(text);
    showingStored_ = outer;
}

void InspectorLineEdit::startAfresh() {
    // Setting the text also empties the undo history, so nothing typed for the
    // last file can be undone into the next. Set only when there is something to
    // drop: Qt tells assistive technology of every setText, an empty one too.
    if (!text().isEmpty() || isUndoAvailable() || isRedoAvailable()) {
        showStoredText(QString());
    }
}

void InspectorLineEdit::forgetEdits() {
    // The text set again is the one change that empties the undo history.
    if (isUndoAvailable() || isRedoAvailable()) {
        showStoredText(text());
    }
}

QSize InspectorLineEdit::sizeHint() const {
    QSize hint = QLineEdit::sizeHint();
    if (givenWidth_) {
        hint.setWidth(fittedWidth_);
    }
    return hint;
}

void InspectorLineEdit::fitGivenWidth() {
    if (!givenWidth_) {
        return;
    }
    const QMargins margins = textMargins();
    // QLineEdit keeps 2 px on either side of its text, within the text margins.
    const int placeholderNeeds =
        fontMetrics().horizontalAdvance(placeholderText()) + margins.left() + margins.right() + 4;
    const int fitted = std::max(*givenWidth_, placeholderNeeds);
    if (fitted != fittedWidth_) {
        fittedWidth_ = fitted;
        setMaximumWidth(fitted);
        updateGeometry();
    }
}

void InspectorLineEdit::changeEvent(QEvent* event) {
    if (event == nullptr || event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        design::applyPaintedFieldColours(*this);
    }
    if (event != nullptr && event->type() == QEvent::FontChange) {
        fitGivenWidth();
    }
    if (event != nullptr) {
        QLineEdit::changeEvent(event);
    }
}

bool InspectorLineEdit::showsPlaceholderAlone() const {
    return !hasFocus() && displayText().isEmpty() && !placeholderText().isEmpty() && actions().isEmpty() &&
           !placeholderText().isRightToLeft() && (alignment() & Qt::AlignVertical_Mask) == Qt::AlignVCenter;
}

void InspectorLineEdit::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    design::paintFieldFrame(painter, QRectF(rect()), 5, hasFocus());
    if (!showsPlaceholderAlone()) {
        painter.end();
        QLineEdit::paintEvent(event);
        return;
    }
    // An empty field away from the keyboard shows only its placeholder, drawn as
    // the line edit would, but from a line shaped once: the line edit shapes it
    // three times a paint, and a file shown paints a column of empty fields.
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    painter.setClipRect(contents);
    // The line edit's own inset of its text: 2 px either side, the line centred.
    const int lineHeight = fontMetrics().height();
    const QRect line(contents.x() + 2, contents.y() + (contents.height() - lineHeight + 1) / 2, contents.width() - 4,
                     lineHeight);
    static design::ShapedTexts placeholders(256);
    painter.setPen(palette().placeholderText().color());
    placeholders.draw(painter, line, static_cast<int>(QStyle::visualAlignment(Qt::LeftToRight, alignment())),
                      placeholderText(), font(), Qt::ElideRight);
}

DraftTextField::DraftTextField(const QString& objectName, const QString& placeholder, std::optional<int> width,
                               QWidget* parent, const QString& accessibleName)
    : InspectorLineEdit(objectName, placeholder, width, parent, accessibleName) {
    // A refresh (showStoredText) must not read as typing; every other change does.
    connect(this, &InspectorLineEdit::textEntered, this, &DraftTextField::edited);
}

DraftTextField::~DraftTextField() = default;

std::string DraftTextField::draft() const {
    return binding_ ? binding_->draft() : std::string();
}

void DraftTextField::startAfresh() {
    if (!binding_) {
        InspectorLineEdit::startAfresh();
        return;
    }
    // The text stays until the card hands the next file's value, which replaces
    // it only where it differs: cleared and set again, every field would tell
    // assistive technology of its text twice as another file is shown.
    forgetEdits();
    binding_->startAfresh();
    heldOver_ = true;
}

void DraftTextField::edited(const QString& text) {
    if (!binding_) {
        return;
    }
    binding_->edited(text.toStdString());
    // A commit may have brought back a stored value that changed the draft.
    showDraft();
}

void DraftTextField::tidy() {
    if (binding_) {
        binding_->tidy();
        showDraft();
    }
}

void DraftTextField::showDraft() {
    if (!binding_) {
        return;
    }
    heldOver_ = false;
    const QString draftText = QString::fromStdString(binding_->draft());
    if (text() != draftText) {
        showStoredText(draftText);
    }
}

void DraftTextField::focusOutEvent(QFocusEvent* event) {
    InspectorLineEdit::focusOutEvent(event);
    tidy();
}

void DraftTextField::changeEvent(QEvent* event) {
    InspectorLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        tidy();
    }
}

void DraftTextField::keyPressEvent(QKeyEvent* event) {
    InspectorLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        tidy();
    }
}

void startFieldsAfresh(const QWidget& within) {
    for (InspectorLineEdit* field : within.findChildren<InspectorLineEdit*>()) {
        field->startAfresh();
    }
}

std::optional<std::string> blankToAbsent(std::string_view text) {
    return InspectorFieldEditing::parseTrimmed(text).empty() ? std::nullopt : std::optional(std::string(text));
}

void PlainTextField::bind(Mapping mapping, std::function<void(const std::string&)> edit) {
    mapping_ = mapping;
    edit_ = std::move(edit);
    connect(this, &InspectorLineEdit::textEntered, this, [this](const QString& text) {
        if (edit_) {
            edit_(text.toStdString());
        }
    });
}

void PlainTextField::startAfresh() {
    // Its card shows the next file's text, set only where it differs.
    forgetEdits();
}

void PlainTextField::setStoredText(const std::optional<std::string>& stored) {
    const std::string typed = text().toStdString();
    if (hasFocus()) {
        const std::optional<std::string> reading =
            mapping_ == Mapping::blankToAbsent ? blankToAbsent(typed) : std::optional(typed);
        if (reading == stored || (mapping_ == Mapping::asTyped && !stored && typed.empty())) {
            return;
        }
    }
    const QString shown = QString::fromStdString(stored.value_or(""));
    if (text() != shown) {
        showStoredText(shown);
    }
}

} // namespace tessary
