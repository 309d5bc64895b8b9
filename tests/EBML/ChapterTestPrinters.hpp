/*
 * Writes chapter records as text for GoogleTest, which picks up a PrintTo overload when an
 * assertion fails. The overloads build on each other: a plan prints its editions, and an edition
 * prints its atoms. They are inline so that several test sources can include the header.
 */
#pragma once

#include "EBML/ChapterImporter.hpp"
#include "EBML/MatroskaChapters.hpp"
#include "Skip/SkipChapterPlanner.hpp"
#include "support/Printers.hpp"

#include <ostream>
#include <variant>

// Readable failure messages for chapter records, which have no keyed form.
namespace tessary {

// Absent optional values print as a dash and names are quoted, so a missing name (-) differs from
// an empty one (""). An atom without its original payload is marked new.
inline void PrintTo(const ChapterAtom& a, std::ostream* os) {
    *os << "{uid " << (a.uid ? std::to_string(*a.uid) : "-") << ", start " << a.startNs << ", end "
        << (a.endNs ? std::to_string(*a.endNs) : "-") << ", name " << (a.name ? "\"" + *a.name + "\"" : "-")
        << ", skip " << (a.skipType ? std::to_string(*a.skipType) : "-") << (a.isHidden ? ", hidden" : "")
        << (a.hasNestedAtoms ? ", nested" : "")
        << (a.originalPayload ? ", payload " + std::to_string(a.originalPayload->size()) + " bytes" : ", new")
        << (a.isEdited ? ", edited" : "") << (a.isRenamed ? ", renamed" : "") << "}";
}

inline void PrintTo(const ChapterEdition& e, std::ostream* os) {
    *os << "{uid " << (e.uid ? std::to_string(*e.uid) : "-") << (e.isOrdered ? ", ordered" : "")
        << (e.isDefault ? ", default" : "") << (e.isHidden ? ", hidden" : "") << ", " << e.otherChildren.size()
        << " other children, atoms:";
    for (const auto& atom : e.atoms) {
        *os << "\n  ";
        PrintTo(atom, os);
    }
    *os << "}";
}

inline void PrintTo(const ChapterImportReport& r, std::ostream* os) {
    std::visit(
        [os](const auto& fit) {
            using Fit = ChapterImportReport::Fit;
            using T = std::decay_t<decltype(fit)>;
            // The visitor receives a const reference, hence the decay before types are compared.
            // What is neither Matches nor DoesNotLineUp prints as noChapters, so a further
            // alternative would too.
            if constexpr (std::is_same_v<T, Fit::Matches>) {
                *os << "matches(" << fit.maxDifferenceMs << " ms, " << fit.fileChapters << " chapters)";
            } else if constexpr (std::is_same_v<T, Fit::DoesNotLineUp>) {
                *os << "doesNotLineUp(" << fit.unmatched << ")";
            } else {
                *os << "noChapters";
            }
        },
        r.fit.value);
    for (const auto& warning : r.warnings) *os << "\n  " << warning;
}

inline void PrintTo(const SkipChapterPlan& plan, std::ostream* os) {
    // get_if gives null when the plan holds another alternative, so the last branch is reached for
    // one that is neither Planned nor Unsupported.
    if (const auto* planned = std::get_if<SkipChapterPlan::Planned>(&plan.value)) {
        *os << "planned:";
        for (const auto& edition : planned->editions) {
            *os << "\n";
            PrintTo(edition, os);
        }
        for (const auto& note : planned->notes) *os << "\n  note: " << note;
    } else if (const auto* unsupported = std::get_if<SkipChapterPlan::Unsupported>(&plan.value)) {
        *os << "unsupported: " << unsupported->reason;
    } else {
        *os << "unchanged";
    }
}

namespace ChapterImporter {
// Found by argument-dependent lookup, so it has to sit in the namespace of the type it prints.
inline void PrintTo(const PlannedRename& r, std::ostream* os) {
    *os << "{" << r.index << ": " << (r.before ? "\"" + *r.before + "\"" : "-") << " -> \"" << r.after << "\"}";
}
} // namespace ChapterImporter

} // namespace tessary
