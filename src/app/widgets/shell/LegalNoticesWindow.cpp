#include "widgets/shell/LegalNoticesWindow.hpp"

#include "widgets/design/ShellTexts.hpp"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tessary {

LegalNoticesWindow::LegalNoticesWindow(QWidget* parent) : QWidget(parent, Qt::Window), text_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("legalNoticesWindow"));
    setWindowTitle(QStringLiteral("Tessary Legal Notices"));
    setMinimumSize(420, 320);
    resize(760, 640);

    text_->setObjectName(QStringLiteral("legalNoticesText"));
    text_->setAccessibleName(QStringLiteral("Legal Notices"));
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setFrameShape(QFrame::NoFrame);
    // Qt makes the area the text is drawn in hand its focus to the text, which
    // would then report having the keyboard along with it.
    text_->viewport()->setFocusProxy(nullptr);
    // Monospaced at 11 px, the one face the design system does not provide.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    text_->setFont(font);
    text_->document()->setDocumentMargin(14);
    text_->setPlainText(ShellTexts::legalNotices());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
}

void LegalNoticesWindow::present() {
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

} // namespace tessary
