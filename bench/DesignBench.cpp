// The design system's costs at paint time: a token's colour, a cached symbol, and one
// paint of a button, which a list of thousands of rows pays per visible row.
#include "ModelBench.hpp"

#include "widgets/design/DSButton.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"

#include <QImage>

#include <benchmark/benchmark.h>

namespace tessary {
namespace {

void BM_DesignTokenColour(benchmark::State& state) {
    ModelBench::application();
    design::applyAppearance(design::Appearance::highContrastDark);
    for (auto _ : state) {
        benchmark::DoNotOptimize(T::rowLine());
    }
    design::applyAppearance(design::Appearance::light);
}
BENCHMARK(BM_DesignTokenColour);

void BM_DesignCachedSymbol(benchmark::State& state) {
    ModelBench::application();
    const QColor colour = T::warn();
    const QString name = QStringLiteral("warning-fill");
    for (auto _ : state) {
        benchmark::DoNotOptimize(design::symbol(name, colour, 14, 2.0));
    }
}
BENCHMARK(BM_DesignCachedSymbol);

void BM_DesignButtonPaint(benchmark::State& state) {
    ModelBench::application();
    design::DSButton button(design::ButtonKind::dashed, 26, false, QStringLiteral("Add Files…"));
    button.setSymbol(QStringLiteral("add"));
    button.setEnabled(state.range(0) != 0);
    button.resize(button.sizeHint());
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        button.render(&image);
    }
}
BENCHMARK(BM_DesignButtonPaint)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tessary
