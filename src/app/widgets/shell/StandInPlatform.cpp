#include "widgets/shell/StandInPlatform.hpp"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace tessary {

void StandInDialogs::openPanel(QWidget* parent, const OpenPanelRequest& request, PathsAnswer answer) {
    auto* dialog = new QFileDialog(parent, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (request.choose == OpenPanelRequest::Choose::folders) {
        dialog->setFileMode(QFileDialog::Directory);
    }
    if (!request.prompt.isEmpty()) {
        dialog->setLabelText(QFileDialog::Accept, request.prompt);
    }
    if (!request.extensions.isEmpty()) {
        QStringList patterns;
        for (const QString& extension : request.extensions) {
            patterns << QStringLiteral("*.") + extension;
        }
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        std::vector<std::filesystem::path> paths;
        if (result == QDialog::Accepted) {
            for (const QString& file : dialog->selectedFiles()) {
                paths.emplace_back(QFile::encodeName(file).toStdString());
            }
        }
        answer(std::move(paths));
    });
    dialog->open();
}

void StandInDialogs::alert(QWidget* parent, const AlertRequest& request, AlertAnswer answer) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box->setText(request.title);
    box->setInformativeText(request.message);
    box->setIcon(request.style == AlertRequest::Style::informational ? QMessageBox::Information
                                                                     : QMessageBox::Warning);
    std::vector<QAbstractButton*> buttons;
    for (const QString& title : request.buttons) {
        QPushButton* button = box->addButton(title, QMessageBox::ActionRole);
        button->setObjectName(QStringLiteral("alertButton%1").arg(buttons.size()));
        buttons.push_back(button);
    }
    if (!buttons.empty()) {
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    }
    // Escape answers as dismissed, which callers read as "Cancel".
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, answer, answered](QAbstractButton* clicked) {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i] == clicked && !*answered) {
                *answered = true;
                answer(static_cast<int>(i));
            }
        }
    });
    QObject::connect(box, &QDialog::finished, box, [answer, answered](int) {
        if (!*answered) {
            *answered = true;
            answer(std::nullopt);
        }
    });
    box->open();
}

void StandInDesktop::reveal(const std::filesystem::path& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(file.parent_path().c_str())));
}

void StandInDesktop::openAddress(const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

} // namespace tessary
