#pragma once

#include "model/InspectorFieldEditing.hpp"

#include <QLineEdit>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// The look every inspector text field shares: 26 px high, 8 px inset, a rounded
// field fill and outline, a focus ring. A field given a width is that wide (wider
// when its placeholder needs more, so that it is never cut short) and narrower only
// when its row has no room; without one the field takes the width its row offers.
class InspectorLineEdit : public QLineEdit {
    Q_OBJECT
public:
    // Named by its placeholder unless given a name: named as it is made, since
    // every later naming is told to assistive technology.
    InspectorLineEdit(const QString& objectName, const QString& placeholder, std::optional<int> width,
                      QWidget* parent = nullptr, const QString& accessibleName = {});

    // Shows a stored value; the one change of the text that is not the user's.
    void showStoredText(const QString& text);
    // Back to the field as made: no text, no undo history. A field its card
    // refreshes (bound, or a PlainTextField) keeps its text, without undo
    // history, until the card shows the next file's value.
    virtual void startAfresh();

    [[nodiscard]] QSize sizeHint() const override;

signals:
    // The text changed by any means but showStoredText: typing, paste, undo, or
    // a change made through assistive technology or setText, which commit alike.
    void textEntered(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Empties the undo history, keeping the text.
    void forgetEdits();

private:
    void fitGivenWidth();
    // Empty, away from the keyboard, its placeholder on one line as painted alone.
    [[nodiscard]] bool showsPlaceholderAlone() const;

    bool showingStored_ = false;
    std::optional<int> givenWidth_;
    int fittedWidth_ = 0;
};

// A field whose text is read into a typed value: it commits each new parsed value
// while the user types, and shows the tidy stored value after Return, focus loss
// or disabling. Bind it once with its value type; then hand it each stored value
// the card reads (setStoredValue compares and syncs only on a change).
class DraftTextField : public InspectorLineEdit {
    Q_OBJECT
public:
    DraftTextField(const QString& objectName, const QString& placeholder, std::optional<int> width,
                   QWidget* parent = nullptr, const QString& accessibleName = {});
    ~DraftTextField() override;

    template <class Value>
    void bind(const Value& stored, std::function<std::string(const Value&)> format,
              std::function<FieldEditOutcome<Value>(std::string_view)> parse,
              std::function<void(const Value&)> commit) {
        auto binding = std::make_unique<Binding<Value>>();
        binding->bound = stored;
        binding->stored = stored;
        binding->format = std::move(format);
        binding->parse = std::move(parse);
        binding->commit = std::move(commit);
        binding->session = DraftFieldSession<Value>::make(stored, binding->format);
        binding_ = std::move(binding);
        showDraft();
    }

    template <class Value>
    void setStoredValue(const Value& value) {
        auto* binding = dynamic_cast<Binding<Value>*>(binding_.get());
        if (binding == nullptr || (binding->stored == value && !heldOver_)) {
            return;
        }
        binding->stored = value;
        binding->session.syncFromStoredValue(value, hasFocus(), binding->format);
        showDraft();
    }

    // The text the session shows; the same as text() except inside a change.
    [[nodiscard]] std::string draft() const;

    void startAfresh() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct AnyBinding {
        virtual ~AnyBinding() = default;
        virtual void edited(std::string_view text) = 0;
        virtual void tidy() = 0;
        virtual void startAfresh() = 0;
        [[nodiscard]] virtual const std::string& draft() const = 0;
    };
    template <class Value>
    struct Binding final : AnyBinding {
        Value bound{};
        Value stored{};
        std::function<std::string(const Value&)> format;
        std::function<FieldEditOutcome<Value>(std::string_view)> parse;
        std::function<void(const Value&)> commit;
        DraftFieldSession<Value> session;

        void edited(std::string_view text) override {
            const FieldEditOutcome<Value> outcome = session.userEdited(text, stored, parse);
            if (!outcome.isKeep()) {
                commit(*outcome.replacement);
            }
        }
        void tidy() override { session.tidy(stored, format); }
        void startAfresh() override {
            stored = bound;
            session = DraftFieldSession<Value>::make(bound, format);
        }
        [[nodiscard]] const std::string& draft() const override { return session.draft; }
    };

    void edited(const QString& text);
    void tidy();
    void showDraft();

    std::unique_ptr<AnyBinding> binding_;
    // Started afresh, it still shows the last file's text, which the next stored
    // value replaces even when that value is the one it was bound with.
    bool heldOver_ = false;
};

// A free-text field: every change goes straight to its edit. A refresh leaves a
// focused field alone while its text reads as the stored value (spaces in an
// optional field), so the cursor never jumps.
class PlainTextField : public InspectorLineEdit {
    Q_OBJECT
public:
    using InspectorLineEdit::InspectorLineEdit;

    // How typed text maps to the stored value: "text or none" (blank to none), or as typed.
    enum class Mapping { blankToAbsent, asTyped };

    void bind(Mapping mapping, std::function<void(const std::string&)> edit);
    void setStoredText(const std::optional<std::string>& stored);
    void startAfresh() override;

private:
    Mapping mapping_ = Mapping::asTyped;
    std::function<void(const std::string&)> edit_;
};

// Every inspector field inside `within` starts afresh (InspectorLineEdit::startAfresh).
void startFieldsAfresh(const QWidget& within);

// The "text or none" reading of a free-text field: blank once spaces and tabs
// (not line breaks) are trimmed is none; anything else is kept as typed.
[[nodiscard]] std::optional<std::string> blankToAbsent(std::string_view text);

} // namespace tessary
