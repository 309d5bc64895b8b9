#include "widgets/shell/AboutDialog.hpp"

#include "Shell/AppNotices.hpp"
#include "widgets/shell/ShellTexts.hpp"
#include "widgets/shell/SvgLogo.hpp"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {
namespace {

// Secondary text until the design system's tokens are merged: the palette's
// placeholder colour, read when the palette changes.
QLabel* secondaryLabel(const QString& text, const QString& name, int lineSpacing, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    label->setText(QStringLiteral("<div style=\"line-height:%1px\">%2</div>").arg(11 + lineSpacing + 3).arg(html));
    label->setAccessibleName(text);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Tessary"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(6);

    auto* name = new QLabel(QStringLiteral("Tessary"), this);
    name->setObjectName(QStringLiteral("aboutName"));
    name->setAlignment(Qt::AlignHCenter);
    QFont nameFont = name->font();
    nameFont.setPixelSize(20);
    nameFont.setBold(true);
    name->setFont(nameFont);
    layout->addWidget(name);

    const QString version = QCoreApplication::applicationVersion();
    auto* versionLabel = new QLabel(version.isEmpty() ? QString() : QStringLiteral("Version %1").arg(version), this);
    versionLabel->setObjectName(QStringLiteral("aboutVersion"));
    versionLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(versionLabel);
    layout->addSpacing(8);

    auto* logo = new SvgLogo(QString::fromLatin1(ShellTexts::tmdbLongLogo), QSize(165, 12), this);
    logo->setObjectName(QStringLiteral("aboutTMDBLogo"));
    logo->setAccessibleName(QStringLiteral("TMDB"));
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(6);

    layout->addWidget(secondaryLabel(ShellTexts::tmdbNotice(), QStringLiteral("aboutTMDBNotice"), 0, this));
    layout->addSpacing(4);
    layout->addWidget(secondaryLabel(QString::fromStdString(AppNotices::aboutLines()), QStringLiteral("aboutLines"), 2,
                                     this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("aboutButtons"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("aboutClose"));
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(QStringLiteral("Close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    setFixedWidth(340);
}

} // namespace tessary
