#pragma once

#include <QDialog>

namespace tessary {

// About Tessary: the name and version, the TMDB logo with its notice, and the
// credits of the data sources.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace tessary
