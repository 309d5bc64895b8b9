#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tessary {

// The plain-text legal notices: one window for the run, hidden when closed and
// brought back as it was.
class LegalNoticesWindow final : public QWidget {
    Q_OBJECT
public:
    explicit LegalNoticesWindow(QWidget* parent = nullptr);

    // Restores a minimised window, raises and activates it.
    void present();
    [[nodiscard]] QPlainTextEdit* textView() const noexcept { return text_; }

private:
    QPlainTextEdit* text_;
};

} // namespace tessary
