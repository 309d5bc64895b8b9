#include "widgets/platform/QtDialogs.hpp"

#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace tessary {

namespace {

// A file dialog whose confirm button takes what is selected, files and folders
// alike, instead of entering a selected folder. A path typed in the name field
// wins over the list's selection: typing a path selects, in the list, folders
// the path passes through on the way, and those are not what was asked for.
// The field does not list the folders of a selection, so once a choice is
// made in the list again, the selection decides.
class MixedSelectionDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    [[nodiscard]] const QStringList& chosen() const noexcept { return chosen_; }

    void accept() override {
        QStringList chosen = typed_ ? namedInField() : QStringList();
        if (chosen.isEmpty()) chosen = selectedFiles();
        const bool allExist = !chosen.isEmpty() && std::ranges::all_of(chosen, [](const QString& path) {
            return QFileInfo::exists(path);
        });
        if (allExist) {
            chosen_ = std::move(chosen);
            QDialog::accept();
        }
    }

protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        // The dialog makes its widgets only when first shown.
        if (watching_) return;
        watching_ = true;
        if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            connect(field, &QLineEdit::textEdited, this, [this] { typed_ = true; });
        }
        // A choice made in the list itself, by pointer or keys, is the list's again.
        for (auto* view : findChildren<QAbstractItemView*>()) {
            connect(view, &QAbstractItemView::pressed, this, [this] { typed_ = false; });
            if (view->selectionModel() != nullptr) {
                connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, view] {
                    if (view->hasFocus()) typed_ = false;
                });
            }
        }
    }

private:
    // The name field's paths: one name, or several in double quotes as the
    // dialog writes a selection of several; relative ones inside the folder shown.
    [[nodiscard]] QStringList namedInField() const {
        const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString text = field != nullptr ? field->text().trimmed() : QString();
        QStringList names;
        if (text.contains(QLatin1Char('"'))) {
            const QStringList parts = text.split(QLatin1Char('"'));
            for (qsizetype i = 1; i < parts.size(); i += 2) {
                if (!parts[i].isEmpty()) names << parts[i];
            }
        } else if (!text.isEmpty()) {
            names << text;
        }
        QStringList paths;
        for (const QString& name : names) paths << QDir::cleanPath(directory().absoluteFilePath(name));
        return paths;
    }

    QStringList chosen_;
    bool typed_ = false;
    bool watching_ = false;
};

// The alert's symbol: the design's own, in its colours, instead of the style's
// clip art.
struct AlertSymbol {
    const char* name;
    design::Token ink;
};

AlertSymbol alertSymbolFor(AlertRequest::Style style) {
    switch (style) {
    case AlertRequest::Style::informational:
        return {"info-fill", design::Token::accent};
    case AlertRequest::Style::warning:
        return {"warning-fill", design::Token::warn};
    case AlertRequest::Style::critical:
        return {"warning-fill", design::Token::bad};
    }
    return {"info-fill", design::Token::accent};
}

// A message box that Escape or closing dismisses without choosing any button,
// even when it has a single one. Its symbol follows the appearance.
class AlertBox final : public QMessageBox {
public:
    AlertBox(QWidget* parent, AlertRequest::Style style) : QMessageBox(parent), style_(style) { showSymbol(); }
    QAbstractButton* chosen = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            done(QDialog::Rejected);
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        done(QDialog::Rejected);
    }
    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) showSymbol();
    }

private:
    void showSymbol() {
        const AlertSymbol symbol = alertSymbolFor(style_);
        setIconPixmap(design::symbol(QString::fromLatin1(symbol.name), symbol.ink, alertSymbolSize, this));
    }

    AlertRequest::Style style_;
};

} // namespace

QString anyCasePattern(const QString& extension) {
    QString pattern = QStringLiteral("*.");
    for (const QChar c : extension) {
        if (c.isLetter()) {
            pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        } else {
            pattern += c;
        }
    }
    return pattern;
}

QString nameFilter(const QString& name, const QStringList& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions) patterns << anyCasePattern(extension);
    return (name.isEmpty() ? QStringLiteral("Files") : name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

void QtDialogs::openPanel(QWidget* parent, const OpenPanelRequest& request, PathsAnswer answer) {
    QFileDialog* dialog = request.choose == OpenPanelRequest::Choose::filesAndFolders
                              ? new MixedSelectionDialog(parent)
                              : new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("openPanel"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (!request.title.isEmpty()) dialog->setWindowTitle(request.title);
    if (!request.prompt.isEmpty()) dialog->setLabelText(QFileDialog::Accept, request.prompt);
    if (request.startFolder) dialog->setDirectory(QFile::decodeName(request.startFolder->c_str()));
    switch (request.choose) {
    case OpenPanelRequest::Choose::folders:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case OpenPanelRequest::Choose::files:
        dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        break;
    case OpenPanelRequest::Choose::filesAndFolders:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    }
    if (!request.extensions.isEmpty() && request.choose != OpenPanelRequest::Choose::folders) {
        // The panel shows the filter by its name: the patterns that match every
        // letter case are no reading for people.
        dialog->setNameFilter(nameFilter(request.filterName, request.extensions));
        dialog->setOption(QFileDialog::HideNameFilterDetails);
    }
    if (request.choose == OpenPanelRequest::Choose::filesAndFolders) {
        // Folders and files side by side in one selection.
        for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        std::vector<std::filesystem::path> paths;
        if (result == QDialog::Accepted) {
            const auto* mixed = dynamic_cast<const MixedSelectionDialog*>(dialog);
            for (const QString& file : mixed != nullptr ? mixed->chosen() : dialog->selectedFiles()) {
                paths.emplace_back(QFile::encodeName(file).toStdString());
            }
        }
        answer(std::move(paths));
    });
    dialog->open();
}

QMessageBox* makeAlertBox(QWidget* parent, const AlertRequest& request) {
    auto* box = new AlertBox(parent, request.style);
    box->setObjectName(QStringLiteral("alert"));
    design::closeWithWindowKeys(box);
    box->setText(request.title);
    box->setInformativeText(request.message);
    // A paragraph reads as one, not as a narrow column of short lines.
    for (const char* label : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto* text = box->findChild<QLabel*>(QString::fromLatin1(label))) text->setMinimumWidth(alertTextWidth);
    }
    for (int i = 0; i < request.buttons.size(); ++i) {
        QPushButton* button = box->addButton(request.buttons[i], QMessageBox::ActionRole);
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        if (i == 0) box->setDefaultButton(button);
    }
    return box;
}

void QtDialogs::alert(QWidget* parent, const AlertRequest& request, AlertAnswer answer) {
    auto* box = static_cast<AlertBox*>(makeAlertBox(parent, request));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    std::vector<QAbstractButton*> buttons;
    for (int i = 0; i < request.buttons.size(); ++i) {
        buttons.push_back(box->findChild<QAbstractButton*>(QStringLiteral("alertButton%1").arg(i)));
    }
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box](QAbstractButton* button) { box->chosen = button; });
    QObject::connect(box, &QDialog::finished, box, [box, buttons, answer = std::move(answer)](int) {
        std::optional<int> index;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i] == box->chosen) index = static_cast<int>(i);
        }
        answer(index);
    });
    box->open();
}

} // namespace tessary
