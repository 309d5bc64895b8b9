/*
 * Times one step of a corner drag on the crop widget, from mouse event to finished paint. A large
 * JPEG is encoded in memory and handed to the widget as pending artwork, and the widget is sized
 * and shown, all before timing starts. A press on the displayed rectangle's corner comes first,
 * the timed loop sends the moves, and a release follows the loop.
 */
#include "ModelBench.hpp"

#include "widgets/crop/CropArea.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

// The crop sheet's goal: dragging a corner over a 24-megapixel picture, each move
// event (the geometry and the offscreen repaint) takes under 8 ms.
namespace {

using namespace tessary;

Bytes twentyFourMegapixelJPEG() {
    QImage image(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 6000, 4000);
    gradient.setColorAt(0, QColor(200, 120, 40));
    gradient.setColorAt(1, QColor(30, 60, 160));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return {encoded.begin(), encoded.end()};
}

void send(QWidget& widget, QEvent::Type type, QPointF point) {
    // sendEvent runs the handler before it returns, so the event can live on the stack and its
    // cost falls inside the caller's iteration.
    QMouseEvent event(type, point, widget.mapToGlobal(point), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void BM_CropCornerDragMove(benchmark::State& state) {
    (void)ModelBench::application();
    const PendingCropArtwork pending{.data = twentyFourMegapixelJPEG(),
                                     .imageWidth = 6000,
                                     .imageHeight = 4000,
                                     .mimeType = "image/jpeg",
                                     .slot = ArtworkSlotKind::poster,
                                     .slotTitle = "Poster",
                                     .shape = ArtworkShape::poster2x3};
    CropArea area(pending);
    area.resize(760, 430);
    area.show();
    QCoreApplication::processEvents();
    const auto r = area.displayRect();
    const QPointF corner(r.maxX(), r.maxY());
    send(area, QEvent::MouseButtonPress, corner);
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 100 points, so the frame really changes every time.
        const double offset = -static_cast<double>(step % 100);
        ++step;
        // Step 0 gives offset 0, step 99 gives -99 and step 100 is at 0 again, so the pointer
        // stays on the corner or up and left of it.
        send(area, QEvent::MouseMove, corner + QPointF(offset, offset));
        // repaint paints at once; update would only queue a paint, which this loop never
        // processes.
        area.repaint();
    }
    send(area, QEvent::MouseButtonRelease, corner);
}
BENCHMARK(BM_CropCornerDragMove)->Unit(benchmark::kMillisecond);

} // namespace
