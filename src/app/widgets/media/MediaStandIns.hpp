#pragma once

// STAND-IN: the pieces this area needs from the design system and the
// inspector pane, kept small and in one place until those land. Swap each for
// the real one (tokens, card frame, sheets) when integrating.

#include "presenters/media/ArtworkRouting.hpp"

#include "Platform/UUID.hpp"

#include <QColor>
#include <QFrame>
#include <QString>

#include <string>

class QLabel;
class QVBoxLayout;
class QAbstractButton;

namespace tessary::MediaStandIn {

// A colour token by its design-system name ("text2", "accent", …), light or
// dark by the widget's palette. "warning" is the orange of warnings and
// uncertain values, readable on "window" in both appearances.
[[nodiscard]] QColor token(const char* name, const QWidget* widget);

// A font of a fractional pixel size.
[[nodiscard]] QFont fontOf(double pixelSize, QFont::Weight weight = QFont::Normal, bool monospacedDigits = false);

// Sets the text only when it differs, so that an unchanged label is not relaid out.
void setText(QLabel* label, const QString& text);
void setText(QAbstractButton* button, const QString& text);
void setShown(QWidget* widget, bool shown);

// The inspector's card frame: a header row (symbol, caption, trailing note) over
// the content, on a rounded rectangle.
class CardFrame : public QFrame {
public:
    CardFrame(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    void setTrailingNote(const QString& note);
    [[nodiscard]] QVBoxLayout* content() const noexcept { return content_; }
    [[nodiscard]] QLabel* trailingNoteLabel() const noexcept { return trailing_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* trailing_;
    QVBoxLayout* content_;
};

// The inspector's sheets, as the artwork slots use them.
class Sheets {
public:
    virtual ~Sheets() = default;
    // Opens the artwork picker for the file on that tab.
    virtual void openArtworkPicker(const UUID& fileID, const std::string& tabID) = 0;
    // Presents the crop sheet; on confirm the pane applies the cut picture with
    // the request's scope to the file.
    virtual void presentCrop(ArtworkRouting::CropRequest request, const UUID& fileID) = 0;
};

} // namespace tessary::MediaStandIn
