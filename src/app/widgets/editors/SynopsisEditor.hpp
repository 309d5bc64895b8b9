#pragma once

#include <QFrame>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace tessary {

// The multi-line synopsis editor of the synopsis and series cards: 12.5 px text
// inset 7 px in a rounded field, at least 64 or 96 px high and at most 130 (longer
// text scrolls). Every change of the text is handed on at once. A new stored value
// replaces the text only when it reads as something other than the text shown,
// and never while the editor has focus, so typing is never overwritten. The box
// is no control of its own: focus goes to editor() alone.
class SynopsisEditor : public QFrame {
    Q_OBJECT
public:
    // How typed text reads as a stored value (none for a blank text).
    using Reading = std::function<std::optional<std::string>(std::string_view)>;

    SynopsisEditor(const QString& objectName, const QString& accessibleName, Reading reading,
                   QWidget* parent = nullptr);

    void setStoredText(const std::optional<std::string>& stored);
    // For another file: no undo history, scrolled to the top; the text stays
    // until setStoredText shows the next file's.
    void startAfresh();
    void setMinimumEditorHeight(int height);
    [[nodiscard]] QPlainTextEdit& editor() const noexcept { return *text_; }
    [[nodiscard]] std::string text() const;

    static constexpr int maximumHeight = 130;
    static constexpr int inset = 7;

signals:
    void edited(const std::string& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    Reading reading_;
    QPlainTextEdit* text_;
    int minimumHeight_ = 64;
    bool applying_ = false;
};

} // namespace tessary
