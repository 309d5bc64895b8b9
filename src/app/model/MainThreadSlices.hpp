#pragma once

#include <QEvent>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tessary {

class SliceTurns;

// What one step of sliced work tells the slices that run it.
enum class SliceStep {
    next,     // more to do: the next step follows in this slice while its budget lasts
    endSlice, // more to do, on a later turn: this step ended something the turn should show first
    finished, // nothing left: no slice follows until one is asked for again
};

// Runs main-thread work a slice of a turn at a time, so that work of any length
// never holds the event loop: a step function is called until the slice's budget
// is spent (checked after each step, so a slice takes one step at least), and the
// work goes on in a slice of a later turn. The budget covers the slice's end too:
// telling the views of a slice's steps can cost more than the steps (each row
// measured again), so the steps stop where their time and what their end will
// take, at the last slice's cost per step, spend it. What the turn does after
// the slice counts the same way: the layouts and paints it posted (rows read on
// screen are each painted again), measured after the last slice. That turn is a zero-interval timer's,
// not a posted call: a posted call would run in the same turn as the layouts and
// paints the slice posted, and a chain of them keeps timers waiting. The timer
// starts once the events posted before it (those layouts and paints) are
// delivered, so that timers due by then fire before the next slice. The slicings
// of a thread take turns: one slice a turn of the event loop, in the order they
// were asked for, since zero-interval timers due together all fire in one turn
// and their budgets would add up.
//
// The budgets and the clock come from the owner, so that a test makes the slices
// as long as what it checks needs (a budget of zero: one step a slice). Main
// thread only; destroying it (also from inside a step) ends its work.
class MainThreadSlices final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    struct Work {
        // One unit of the work; called only on this thread.
        std::function<SliceStep()> step;
        // After each slice, once the next slice (if any) is asked for: where the
        // owner tells its views what the slice changed. It may ask for slices itself.
        std::function<void()> sliceEnded;
    };

    // slice: the budget of every slice that wakeWithBudget is not given one for.
    MainThreadSlices(std::chrono::nanoseconds slice, Work work, QObject* parent = nullptr, Clock clock = {});
    ~MainThreadSlices() override;
    MainThreadSlices(const MainThreadSlices&) = delete;
    MainThreadSlices& operator=(const MainThreadSlices&) = delete;

    // A slice on a later turn, after delay at the latest. Every slice comes on
    // a turn the thread's slicings give it, never in the caller's turn, which
    // another slicing may have had already. Called from inside a step, the
    // running slice asks for the next once it ends.
    void wake(std::chrono::milliseconds delay = std::chrono::milliseconds::zero());
    // As wake(), the next slice with this budget (those after it, the usual one).
    void wakeWithBudget(std::chrono::nanoseconds budget);
    // Slices one after another in this turn until the work is finished, for a
    // caller that reads the result on return. Not from inside a step.
    void finishNow();
    // No slice follows until one is asked for; a running slice ends after its step.
    void stop();
    // A slice is running or asked for.
    [[nodiscard]] bool isActive() const noexcept;

    // The type of the event posted to start the turns' timer: work left for a
    // later turn, for whatever waits for the event loop to have none.
    [[nodiscard]] static QEvent::Type timerAskedEvent();

protected:
    bool event(QEvent* event) override;

private:
    friend class SliceTurns;
    // The slice of the turn the thread's slicings give this one.
    void takeTurn();
    // False when this object went during the slice.
    bool slice(std::chrono::nanoseconds budget, SliceStep& last);
    // Takes its place among the slicings waiting for a turn.
    void askForTurn();
    void leaveTurns();
    // Starts measuring what the rest of a slice's turn takes.
    void measureTail();

    std::chrono::nanoseconds slice_;
    // Shared with the slice running, so that its functions outlive this object
    // when a step destroys it.
    std::shared_ptr<const Work> work_;
    Clock clock_;
    // The budget of the next slice, when not the usual one.
    std::optional<std::chrono::nanoseconds> nextBudget_;
    // What the last slice's end took per step of it.
    std::chrono::nanoseconds endPerStep_{0};
    // What the turn took after the last slice measured, its layouts and
    // paints, per step of that slice.
    std::chrono::nanoseconds tailPerStep_{0};
    // The slice measured: where it ended, its steps, and its number, since
    // only the last slice's marker measures.
    std::chrono::steady_clock::time_point tailFrom_{};
    std::int64_t tailSteps_ = 1;
    std::uint64_t sliceNumber_ = 0;
    std::int64_t lastSteps_ = 1;
    // The thread's turns, shared by its slicings.
    std::shared_ptr<SliceTurns> turns_;
    // A wake with a delay: at its end the slices ask for a turn.
    QTimer* timer_;
    bool inSteps_ = false;
    bool stopped_ = false;
    // A slice was asked for while the steps ran.
    bool askedDuringSteps_ = false;
};

} // namespace tessary
