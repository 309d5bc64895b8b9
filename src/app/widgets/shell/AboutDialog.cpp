/*
 * Lays out the about dialog as one column of fixed width: icon, name, version, logo, two wrapped
 * texts and a Close button. The texts are painted by SecondaryText, which tells the layout how
 * tall it must be for a given width, so that the wrapped lines get the room they need. The
 * constructor builds everything; closing the dialog leaves it intact for the next time.
 */
#include "widgets/shell/AboutDialog.hpp"

#include "Shell/AppNotices.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/ShellTexts.hpp"
#include "widgets/design/SvgLogo.hpp"
#include "widgets/design/Tokens.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {
namespace {

// Centred secondary text in the design's colour, read when painted.
class SecondaryText final : public QWidget {
public:
    SecondaryText(const QString& text, const QString& name, QWidget* parent) : QWidget(parent), text_(text) {
        setObjectName(name);
        // The text is painted and not held by a label, so the accessible name is what gives a
        // screen reader something to read.
        setAccessibleName(text);
        design::announceAsText(this);
        setFont(design::font(11));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override {
        // Measured with the same flags that paintEvent() draws with; if they differed, the lines
        // could break elsewhere and be cut off. The rectangle is very tall so that the width alone
        // decides the wrapping.
        return fontMetrics().boundingRect(QRect(0, 0, width, 10000), flags, text_).height();
    }
    // 292 is the dialog's fixed width of 340 less its side margins of 24 each: 340 - 48 = 292. It
    // has to change along with them.
    [[nodiscard]] QSize sizeHint() const override { return {292, heightForWidth(292)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(T::text2());
        painter.setFont(font());
        painter.drawText(rect(), flags, text_);
    }

private:
    static constexpr int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    QString text_;
};

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Tessary"));
    design::closeWithWindowKeys(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(6);

    auto* icon = new SvgLogo(QString::fromLatin1(ShellTexts::appIcon), QSize(64, 64), this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    // The program's name is written under it.
    design::hideFromAssistiveTechnology(icon);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(4);

    auto* name = new QLabel(QStringLiteral("Tessary"), this);
    name->setObjectName(QStringLiteral("aboutName"));
    name->setAlignment(Qt::AlignHCenter);
    name->setFont(design::font(20, design::FontWeight::semibold));
    layout->addWidget(name);

    auto* versionLabel = new QLabel(QStringLiteral("Version %1").arg(ShellTexts::version()), this);
    versionLabel->setObjectName(QStringLiteral("aboutVersion"));
    versionLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(versionLabel);
    layout->addSpacing(8);

    auto* logo = new SvgLogo(QString::fromLatin1(ShellTexts::tmdbLongLogo), QSize(165, 12), this);
    logo->setObjectName(QStringLiteral("aboutTMDBLogo"));
    // The picture stands for a word here, so it needs a name of its own, unlike the icon above,
    // which is followed by a label.
    logo->setAccessibleName(QStringLiteral("TMDB"));
    design::announceAsImage(logo);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(6);

    layout->addWidget(new SecondaryText(ShellTexts::tmdbNotice(), QStringLiteral("aboutTMDBNotice"), this));
    layout->addSpacing(4);
    layout->addWidget(
        new SecondaryText(QString::fromStdString(AppNotices::aboutLines()), QStringLiteral("aboutLines"), this));

    // The button on a row of its own, not in a QDialogButtonBox: a button box
    // hands its focus to its first button, so it too would report having the
    // keyboard whenever the button has it.
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("aboutClose"));
    close->setAccessibleName(QStringLiteral("Close"));
    // Closing just hides the dialog, since WA_DeleteOnClose is not set here; AppShell shows the
    // same one again.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // With the width fixed, the height follows from how the two texts wrap.
    setFixedWidth(340);
}

} // namespace tessary
