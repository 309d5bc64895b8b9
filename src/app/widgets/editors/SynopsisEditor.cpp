#include "widgets/editors/SynopsisEditor.hpp"

#include "widgets/design/CardImages.hpp"
#include "widgets/editors/SharedTextLook.hpp"

#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

SynopsisEditor::SynopsisEditor(const QString& objectName, const QString& accessibleName, Reading reading,
                               QWidget* parent)
    : QFrame(parent), reading_(std::move(reading)), text_(new QPlainTextEdit(this)) {
    setObjectName(objectName + QStringLiteral("Box"));
    text_->setObjectName(objectName);
    text_->setAccessibleName(accessibleName);
    // Assistive technology may announce the area the text is drawn in on focus.
    text_->viewport()->setAccessibleName(accessibleName);
    // Only the editor takes focus: Qt makes the area its text is drawn in hand
    // focus to it, and that area would then say it has the keyboard too (as this
    // box would with a focus proxy, which Tab would also stop on where it was made).
    text_->viewport()->setFocusProxy(nullptr);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setTabChangesFocus(true);
    text_->viewport()->setAutoFillBackground(false);
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    text_->setFont(SharedTextLook::font(12.5));
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Text, SharedTextLook::token("text"));
    text_->setPalette(palette);
    text_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(text_);
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        if (!applying_) emit edited(text());
    });
    fitHeight();
}

std::string SynopsisEditor::text() const { return text_->toPlainText().toStdString(); }

void SynopsisEditor::startAfresh() {
    // Nothing typed for the last file can be undone into the next. The text stays
    // until its card shows the next file's, set only where it differs: Qt tells
    // assistive technology of every text set, an unchanged one too.
    text_->document()->clearUndoRedoStacks();
    text_->verticalScrollBar()->setValue(0);
}

void SynopsisEditor::setStoredText(const std::optional<std::string>& stored) {
    // The text shown already says the stored value (spaces typed into an empty
    // synopsis read as none): leave it, with its cursor.
    if (reading_(text()) == stored || text_->hasFocus()) return;
    applying_ = true;
    text_->setPlainText(QString::fromStdString(stored.value_or("")));
    applying_ = false;
}

void SynopsisEditor::setMinimumEditorHeight(int height) {
    if (height == minimumHeight_) return;
    minimumHeight_ = height;
    fitHeight();
}

void SynopsisEditor::fitHeight() {
    // Measured as the editor wraps it: the plain-text layout lays out lazily, so it
    // cannot say how tall text it has not drawn yet would be.
    const int margin = static_cast<int>(text_->document()->documentMargin());
    const int wrapWidth = std::max(1, width() - 2 * inset - 2 * margin);
    const int textHeight = text_->fontMetrics()
                               .boundingRect(QRect(0, 0, wrapWidth, 1 << 20), Qt::TextWordWrap,
                                             text_->toPlainText().isEmpty() ? QStringLiteral(" ") : text_->toPlainText())
                               .height();
    const int height = std::clamp(textHeight + 2 * margin + 2 * inset, minimumHeight_, maximumHeight);
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

void SynopsisEditor::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    fitHeight();
    // A height fitted while the layout is being activated never reaches the editor
    // through it, which would stay taller than the box, its foot cut off.
    text_->setGeometry(rect().marginsRemoved(QMargins(inset, inset, inset, inset)));
}

bool SynopsisEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
                             event->type() == QEvent::EnabledChange))
        update();
    return QFrame::eventFilter(watched, event);
}

void SynopsisEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool focused = text_->hasFocus();
    design::CardLook look{0.5, 6, SharedTextLook::token("controlBg"), 0.5, 6,
                          SharedTextLook::token(focused ? "accent" : "line"), focused ? 2.0 : 1.0, {}};
    design::drawCard(painter, rect(), look);
    if (!isEnabled()) design::drawCard(painter, rect(), design::CardLook{0.5, 6, QColor(127, 127, 127, 30)});
}

} // namespace tessary
