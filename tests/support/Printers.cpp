#include "support/Printers.hpp"

#include <string>
#include <type_traits>
#include <variant>

namespace tessary {

void PrintTo(const ImageDimensions& dimensions, std::ostream* os) {
    *os << dimensions.width << "x" << dimensions.height << " " << dimensions.mimeType;
}

void PrintTo(const PixelCropRect& rect, std::ostream* os) {
    *os << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
}

void PrintTo(const ViewRect& rect, std::ostream* os) {
    *os << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
}

void PrintTo(const TagWriteProgress& progress, std::ostream* os) {
    *os << "{stage " << progress.stage().value.index();
    if (const auto* counts = progress.stage().sidecarCounts()) {
        *os << " (" << counts->current << "/" << counts->total << ")";
    }
    *os << ", fraction " << progress.fraction();
    *os << ", done " << (progress.bytesDone() ? std::to_string(*progress.bytesDone()) : "-");
    *os << ", total " << (progress.bytesTotal() ? std::to_string(*progress.bytesTotal()) : "-") << "}";
}

void PrintTo(const ByteRange& range, std::ostream* os) { *os << range.start << "..<" << range.end; }

void PrintTo(const BytePatch& patch, std::ostream* os) { *os << patch.data.size() << " bytes at " << patch.offset; }

void PrintTo(const RecoveredJournalSummary& summary, std::ostream* os) {
    static const char* const outcomes[] = {"restored", "waitingForDrive", "fileGone", "differentFile", "savedAgainSince",
                                           "failed"};
    *os << "{" << summary.targetPath << ", " << outcomes[static_cast<int>(summary.outcome)];
    if (summary.errorMessage) *os << ", \"" << *summary.errorMessage << "\"";
    *os << "}";
}

void PrintTo(const ChapterAtom& a, std::ostream* os) {
    *os << "{uid " << (a.uid ? std::to_string(*a.uid) : "-") << ", start " << a.startNs << ", end "
        << (a.endNs ? std::to_string(*a.endNs) : "-") << ", name " << (a.name ? "\"" + *a.name + "\"" : "-")
        << ", skip " << (a.skipType ? std::to_string(*a.skipType) : "-") << (a.isHidden ? ", hidden" : "")
        << (a.hasNestedAtoms ? ", nested" : "")
        << (a.originalPayload ? ", payload " + std::to_string(a.originalPayload->size()) + " bytes" : ", new")
        << (a.isEdited ? ", edited" : "") << (a.isRenamed ? ", renamed" : "") << "}";
}

void PrintTo(const ChapterEdition& e, std::ostream* os) {
    *os << "{uid " << (e.uid ? std::to_string(*e.uid) : "-") << (e.isOrdered ? ", ordered" : "")
        << (e.isDefault ? ", default" : "") << (e.isHidden ? ", hidden" : "") << ", " << e.otherChildren.size()
        << " other children, atoms:";
    for (const auto& atom : e.atoms) {
        *os << "\n  ";
        PrintTo(atom, os);
    }
    *os << "}";
}

void PrintTo(const ChapterImportReport& r, std::ostream* os) {
    std::visit(
        [os](const auto& fit) {
            using Fit = ChapterImportReport::Fit;
            using T = std::decay_t<decltype(fit)>;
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

void PrintTo(const HTTPRequest& request, std::ostream* os) {
    *os << request.method << " " << request.url;
    for (const auto& [name, value] : request.headers) *os << "\n  " << name << ": " << value;
    if (request.timeout) *os << "\n  (time-out " << request.timeout->count() << " ms)";
}

void PrintTo(const HTTPResponse& response, std::ostream* os) {
    *os << "status " << response.statusCode;
    for (const auto& [name, value] : response.headers) *os << "\n  " << name << ": " << value;
    *os << "\n  body (" << response.data.size() << " bytes): " << std::string(response.data.begin(), response.data.end());
}

void PrintTo(const SkipChapterPlan& plan, std::ostream* os) {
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
void PrintTo(const PlannedRename& r, std::ostream* os) {
    *os << "{" << r.index << ": " << (r.before ? "\"" + *r.before + "\"" : "-") << " -> \"" << r.after << "\"}";
}
} // namespace ChapterImporter

namespace MatroskaParser {
void PrintTo(const ChildSlice& slice, std::ostream* os) {
    *os << "0x" << std::hex << slice.id << std::dec << " [";
    tessary::PrintTo(slice.elementRange, os);
    *os << ", payload ";
    tessary::PrintTo(slice.payloadRange, os);
    *os << "]";
}
} // namespace MatroskaParser

namespace PlexNameParser {
void PrintTo(const NameTokens& t, std::ostream* os) {
    *os << "title '" << t.title << "' year " << (t.year ? std::to_string(*t.year) : "-") << " tmdb "
        << t.ids.tmdb.value_or("-") << " imdb " << t.ids.imdb.value_or("-") << " tvdb " << t.ids.tvdb.value_or("-")
        << " edition " << t.edition.value_or("-") << " label " << t.versionLabel.value_or("-");
}
} // namespace PlexNameParser

} // namespace tessary
