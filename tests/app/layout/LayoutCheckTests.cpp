// Every screenshot scene, shown as the screenshot program shows it, walked widget by
// widget: a text cut off without an ellipsis, two sibling widgets that overlap and a
// widget that sticks out of its parent are faults of the scene.
#include "Screenshots.hpp"
#include "app/widgets/support/Settling.hpp"

#include "widgets/design/DSButton.hpp"
#include "widgets/media/ArtworkCardWidget.hpp"
#include "widgets/plextab/PlexTabControls.hpp"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::screenshots {

// Test names and failures name the scene.
void PrintTo(const Scene* scene, std::ostream* out);
void PrintTo(const Scene* scene, std::ostream* out) { *out << scene->name; }

namespace {

// The appearances every scene is checked in: each appearance's fonts and borders
// are those of its contrast, so one of each contrast sees every size there is.
constexpr std::array layoutCheckAppearances = design::allAppearances;

// Widgets that stand over their siblings on purpose, by objectName.
struct Overlay {
    std::string_view widget;
    std::string_view reason;
};
constexpr std::array overlayWidgets{
    Overlay{.widget = "cardOutline",
            .reason = "a card's rounded outline is drawn over its rows, so that they reach the card's corners"},
};

struct LayoutFault {
    std::string widget;
    // "text clipped", "placeholder shortened", "overlaps <widget>", "outside its parent"
    std::string fault;
    std::string detail;
};

std::string layoutName(const QWidget* widget) {
    if (!widget->objectName().isEmpty()) {
        return widget->objectName().toStdString();
    }
    // An unnamed widget reads as its nearest named ancestor and its class.
    std::string name = widget->metaObject()->className();
    for (const QWidget* ancestor = widget->parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        if (!ancestor->objectName().isEmpty()) {
            return ancestor->objectName().toStdString() + "/" + name;
        }
    }
    return name;
}

std::string sizeText(int needed, int room) {
    return "needs " + std::to_string(needed) + " px, has " + std::to_string(room);
}

// The width and height of plain text on its lines, or of rich text laid out.
QSize textExtent(const QString& text, const QFont& font, bool rich) {
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setHtml(text);
        return {static_cast<int>(std::ceil(document.idealWidth())),
                static_cast<int>(std::ceil(document.size().height()))};
    }
    return QFontMetrics(font).boundingRect(QRect(0, 0, 100'000, 100'000), Qt::AlignLeft | Qt::AlignTop, text).size();
}

QSize wrappedExtent(const QString& text, const QFont& font, bool rich, int width) {
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setHtml(text);
        document.setTextWidth(width);
        return {static_cast<int>(std::ceil(document.idealWidth())),
                static_cast<int>(std::ceil(document.size().height()))};
    }
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, width, 100'000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
        .size();
}

// A pixel of slack for rounding between the metrics and the layouts.
bool fits(QSize needed, QRect room) {
    return needed.width() <= room.width() + 1 && needed.height() <= room.height() + 1;
}

std::optional<std::string> labelClipping(const QLabel& label) {
    // A picture slot's one-line label paints its text cut short with an ellipsis.
    const auto* slotLine = dynamic_cast<const ArtworkLineLabel*>(&label);
    const QString text = slotLine != nullptr ? slotLine->shownText() : label.text();
    // A label that paints its own text, shortened in the middle, holds it whole.
    if (text.isEmpty() || qobject_cast<const plextab::MiddleElidedLabel*>(&label) != nullptr) {
        return std::nullopt;
    }
    const bool rich =
        label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    if (label.indent() > 0) {
        room.setLeft(room.left() + label.indent());
    }
    const QSize needed = label.wordWrap() ? wrappedExtent(text, label.font(), rich, room.width())
                                          : textExtent(text, label.font(), rich);
    if (fits(needed, room)) {
        return std::nullopt;
    }
    return "\"" + text.left(60).toStdString() + "\" " +
           sizeText(needed.width(), room.width()) + " × " + sizeText(needed.height(), room.height());
}

QString buttonText(const QAbstractButton& button) {
    QString text = button.text();
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

std::optional<std::string> buttonClipping(const QAbstractButton& button) {
    // The design's buttons shorten their titles with an ellipsis themselves.
    if (button.text().isEmpty() || qobject_cast<const design::DSButton*>(&button) != nullptr) {
        return std::nullopt;
    }
    const QString text = buttonText(button);
    QRect room = button.rect();
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    const int iconRoom = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    if (qobject_cast<const QPushButton*>(&button) != nullptr) {
        room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
        room.setLeft(room.left() + iconRoom);
    } else if (qobject_cast<const QCheckBox*>(&button) != nullptr) {
        room = button.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &button);
        room.setLeft(room.left() + iconRoom);
    } else if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
        room = button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button);
        room.setLeft(room.left() + iconRoom);
    } else if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
            return std::nullopt;
        }
        if (tool->sizeHint().width() <= tool->width()) {
            return std::nullopt;
        }
        return "\"" + text.toStdString() + "\" " + sizeText(tool->sizeHint().width(), tool->width());
    }
    // Any other button paints its text itself, somewhere inside its rectangle.
    const QSize needed = textExtent(text, button.font(), false);
    if (needed.width() <= room.width() + 1) {
        return std::nullopt;
    }
    return "\"" + text.toStdString() + "\" " + sizeText(needed.width(), room.width());
}

// A field's placeholder is a hint that must be read whole: Qt shortens it with an
// ellipsis where it does not fit, which still hides what the field wants.
std::optional<std::string> lineEditClipping(const QLineEdit& edit) {
    const QString text = edit.text().isEmpty() ? edit.placeholderText() : edit.text();
    if (text.isEmpty() || edit.echoMode() != QLineEdit::Normal) {
        return std::nullopt;
    }
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    QRect room = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    room = room.marginsRemoved(edit.textMargins());
    // The field's own margin beside the text.
    room.adjust(2, 0, -2, 0);
    // Its buttons (a clear button, an action's icon) take their room from the text.
    for (const QWidget* inside : edit.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!inside->isVisible()) {
            continue;
        }
        if (inside->geometry().center().x() < edit.width() / 2) {
            room.setLeft(std::max(room.left(), inside->geometry().right() + 1));
        } else {
            room.setRight(std::min(room.right(), inside->geometry().left() - 1));
        }
    }
    const int needed = edit.fontMetrics().horizontalAdvance(text);
    if (needed <= room.width() + 1) {
        return std::nullopt;
    }
    return "\"" + text.left(60).toStdString() + "\" " + sizeText(needed, room.width());
}

std::optional<std::string> comboClipping(const QComboBox& combo) {
    // An editable box shows its text in its line edit, checked as one.
    if (combo.isEditable() || combo.currentText().isEmpty()) {
        return std::nullopt;
    }
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = false;
    option.frame = combo.hasFrame();
    option.currentText = combo.currentText();
    option.currentIcon = combo.itemIcon(combo.currentIndex());
    option.iconSize = combo.iconSize();
    option.subControls = QStyle::SC_All;
    QRect room = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    if (!option.currentIcon.isNull()) {
        room.setLeft(room.left() + option.iconSize.width() + 4);
    }
    const int needed = combo.fontMetrics().horizontalAdvance(combo.currentText());
    if (needed <= room.width() + 1) {
        return std::nullopt;
    }
    return "\"" + combo.currentText().left(60).toStdString() + "\" " + sizeText(needed, room.width());
}

std::optional<std::string> textClipping(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return labelClipping(*label);
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return buttonClipping(*button);
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        return lineEditClipping(*edit);
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
        return comboClipping(*combo);
    }
    return std::nullopt;
}

bool isOverlay(const QWidget& widget) {
    const std::string name = widget.objectName().toStdString();
    return std::ranges::any_of(overlayWidgets, [&](const Overlay& overlay) { return overlay.widget == name; });
}

// The children a layout places side by side: shown, inside the window, with an area.
std::vector<QWidget*> placedChildren(const QWidget& parent) {
    std::vector<QWidget*> children;
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->isWindow() && !child->geometry().isEmpty()) {
            children.push_back(child);
        }
    }
    return children;
}

// The scrolled content of a scroll area may be larger than what shows of it.
bool scrollsItsChildren(const QWidget& widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area != nullptr && area->viewport() == &widget;
}

void walkLayout(const QWidget& widget, std::vector<LayoutFault>& faults) {
    if (auto clipped = textClipping(widget)) {
        const auto* edit = qobject_cast<const QLineEdit*>(&widget);
        faults.push_back({.widget = layoutName(&widget),
                          .fault = edit != nullptr && edit->text().isEmpty() ? "placeholder shortened" : "text clipped",
                          .detail = *clipped});
    }
    const std::vector<QWidget*> children = placedChildren(widget);
    // A stack's pages, and a scroll area's viewport and bars, share their place by design.
    const bool stacksChildren =
        qobject_cast<const QStackedWidget*>(&widget) != nullptr || qobject_cast<const QAbstractScrollArea*>(&widget) != nullptr;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const QWidget& child = *children[i];
        if (!scrollsItsChildren(widget) && !widget.rect().contains(child.geometry())) {
            faults.push_back({.widget = layoutName(&child),
                              .fault = "outside its parent",
                              .detail = "at " + std::to_string(child.x()) + "," + std::to_string(child.y()) + " " +
                                        std::to_string(child.width()) + "×" + std::to_string(child.height()) +
                                        " in " + std::to_string(widget.width()) + "×" +
                                        std::to_string(widget.height())});
        }
        for (std::size_t j = i + 1; j < children.size() && !stacksChildren; ++j) {
            const QWidget& other = *children[j];
            if (isOverlay(child) || isOverlay(other) || !child.geometry().intersects(other.geometry())) {
                continue;
            }
            const QRect shared = child.geometry().intersected(other.geometry());
            faults.push_back({.widget = layoutName(&child),
                              .fault = "overlaps " + layoutName(&other),
                              .detail = "by " + std::to_string(shared.width()) + "×" + std::to_string(shared.height()) +
                                        " px"});
        }
        walkLayout(child, faults);
    }
}

class SceneLayout : public ::testing::TestWithParam<const Scene*> {};

TEST_P(SceneLayout, HasNoClippedTextOverlapOrOverhang) {
    const Scene& scene = *GetParam();
    // Each fault found, with the appearances it shows in.
    std::map<std::string, std::string> found;
    for (const auto appearance : layoutCheckAppearances) {
        const ShownScene shown(scene, appearance);
        ASSERT_NE(shown.widget(), nullptr) << scene.name << " made no widget";
        ASSERT_EQ(shown.unsettled(), "") << scene.name << " did not settle";
        std::vector<LayoutFault> faults;
        walkLayout(*shown.widget(), faults);
        for (const LayoutFault& fault : faults) {
            std::string& appearances = found[fault.widget + " " + fault.fault + " (" + fault.detail + ")"];
            appearances += (appearances.empty() ? "" : ", ") + std::string(design::appearanceName(appearance));
        }
    }
    std::string report;
    for (const auto& [fault, appearances] : found) {
        report += "\n  " + fault + " in " + appearances;
    }
    EXPECT_TRUE(found.empty()) << scene.name << ":" << report;
}

// The walk itself, over a hand-made window: each kind of fault is found, and what is
// laid out on purpose (an elided or wrapped text, a stack's pages, an overlay) is not.
TEST(LayoutWalk, FindsClippedTextOverlapAndOverhangOnly) {
    QWidget window;
    window.resize(400, 300);
    const auto place = [&window](QWidget* widget, const char* name, QRect geometry) {
        widget->setParent(&window);
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(geometry);
    };
    const QString longText = QStringLiteral("A title far too long for the little room it gets");
    place(new QLabel(longText), "clippedLabel", {0, 0, 80, 20});
    place(new QLabel(QFontMetrics(window.font()).elidedText(longText, Qt::ElideRight, 80)), "elidedLabel",
          {0, 30, 80, 20});
    auto* wrapped = new QLabel(longText);
    wrapped->setWordWrap(true);
    place(wrapped, "wrappedLabel", {100, 0, 120, 100});
    auto* field = new QLineEdit;
    field->setPlaceholderText(longText);
    place(field, "narrowField", {0, 60, 80, 24});
    place(new QPushButton(longText), "narrowButton", {0, 90, 80, 24});
    place(new QWidget, "under", {240, 0, 60, 60});
    place(new QWidget, "over", {280, 40, 60, 60});
    place(new QWidget, "cardOutline", {240, 0, 100, 100});
    place(new QWidget, "overhanging", {360, 260, 80, 80});
    auto* stack = new QStackedWidget;
    stack->addWidget(new QWidget);
    stack->addWidget(new QWidget);
    place(stack, "stack", {0, 130, 200, 100});
    window.show();
    ASSERT_TRUE(testing::windowSettled(window));

    std::vector<LayoutFault> faults;
    walkLayout(window, faults);
    std::set<std::string> named;
    for (const LayoutFault& fault : faults) {
        named.insert(fault.widget + " " + fault.fault);
    }
    EXPECT_EQ(named, (std::set<std::string>{"clippedLabel text clipped", "narrowField placeholder shortened",
                                            "narrowButton text clipped", "under overlaps over",
                                            "overhanging outside its parent"}));
}

std::string sceneTestName(const ::testing::TestParamInfo<const Scene*>& info) {
    std::string name;
    for (const char c : info.param->name) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneLayout, ::testing::ValuesIn(registeredScenes()), sceneTestName);

} // namespace
} // namespace tessary::screenshots
