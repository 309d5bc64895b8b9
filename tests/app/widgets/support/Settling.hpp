#pragma once

#include "app/model/ModelTestSupport.hpp"

#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/thumbnails/Thumbnails.hpp"

#include "model/TessaryModel.hpp"

#include <QLayout>
#include <QRect>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// Waits of the windows' tests and scenes for what the program reports done, not
// for a number of turns of the event loop or a while: the windows do their work
// over turns of their own (queued calls, layouts, zero timers, cards made over
// turns, a drop's slices), and a loaded machine needs more turns for the same.
namespace tessary::testing {

namespace settling {

struct Placed {
    const QWidget* widget;
    QRect geometry;
    bool visible;
    bool operator==(const Placed&) const = default;
};

inline std::vector<Placed> placement(const QWidget& root) {
    std::vector<Placed> placed{{&root, root.geometry(), root.isVisible()}};
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        placed.push_back({widget, widget->geometry(), widget->isVisible()});
    }
    return placed;
}

// Redoes every layout under root that is still to be redone; whether any was.
inline bool layoutsRedone(QWidget& root) {
    bool redone = root.layout() != nullptr && root.layout()->activate();
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (widget->layout() != nullptr && widget->layout()->activate()) redone = true;
    }
    return redone;
}

// What the window still waits for that it reports itself; empty when nothing.
inline std::string awaited(QWidget& root, const TessaryModel* model) {
    QList<InspectorPane*> panes = root.findChildren<InspectorPane*>();
    if (auto* pane = qobject_cast<InspectorPane*>(&root)) panes.push_back(pane);
    for (const InspectorPane* pane : panes) {
        if (!pane->cardsComplete()) return "the inspector's cards still being made";
        if (pane->refreshPending()) return "the inspector's refreshes still to start";
    }
    if (model != nullptr && model->runningWorkCount() > 0) {
        return std::to_string(model->runningWorkCount()) + " of the model's jobs still running";
    }
    return {};
}

} // namespace settling

// Turns the event loop until the window shows what it will keep showing: every
// inspector pane in it has made its cards and started its refreshes, the
// model's work (when given) has ended and its results are applied, pictures
// asked for are decoded, and a whole turn then delivered no queued call or
// layout request, left no layout to redo and moved, resized, showed or hid no
// widget. Where a test holds some of the model's work on purpose, it gives no model.
[[nodiscard]] inline ::testing::AssertionResult windowSettled(
    QWidget& root, const TessaryModel* model = nullptr, std::chrono::milliseconds bound = ModelTestSupport::hangBound) {
    ModelTestSupport::PostedWork work;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::vector<settling::Placed> before = settling::placement(root);
    for (;;) {
        int delivered = ModelTestSupport::turn(work);
        Thumbnails::finishDecodes();
        const bool redone = settling::layoutsRedone(root);
        delivered += ModelTestSupport::turn(work);
        std::vector<settling::Placed> after = settling::placement(root);
        const std::string waiting = settling::awaited(root, model);
        if (waiting.empty() && delivered == 0 && !redone && after == before) {
            return ::testing::AssertionSuccess();
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return ::testing::AssertionFailure()
                   << "the window did not settle within " << bound.count() << " ms: "
                   << (waiting.empty() ? std::string("every turn still laid it out again") : waiting);
        }
        before = std::move(after);
        // Work on other threads comes back by itself: no need to spin for it.
        if (!waiting.empty()) QThread::msleep(1);
    }
}

} // namespace tessary::testing
