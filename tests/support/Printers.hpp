#pragma once

#include "Artwork/ArtworkCrop.hpp"
#include "Artwork/ArtworkProcessor.hpp"
#include "EBML/ByteRange.hpp"
#include "EBML/BytePatch.hpp"
#include "EBML/ChapterImporter.hpp"
#include "EBML/MatroskaChapters.hpp"
#include "EBML/MatroskaParser.hpp"
#include "EBML/RecoveredJournalSummary.hpp"
#include "Model/KeyedCoding.hpp"
#include "Model/TagWriteProgress.hpp"
#include "Network/HTTPRequest.hpp"
#include "Network/HTTPResponse.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Skip/SkipChapterPlanner.hpp"

#include <ostream>

// How GoogleTest prints the core's values in failure messages, all in one place:
// model records through their keyed form, so that a failed comparison shows
// every field by name, and the records without one field by field.
namespace tessary {

template <typename T>
    requires requires(const T& value) { encodeKeyed(value); }
void PrintTo(const T& value, std::ostream* os) {
    *os << KeyedCoding::encode(value).dump(1);
}

void PrintTo(const ImageDimensions& dimensions, std::ostream* os);
void PrintTo(const PixelCropRect& rect, std::ostream* os);
void PrintTo(const ViewRect& rect, std::ostream* os);
void PrintTo(const TagWriteProgress& progress, std::ostream* os);

void PrintTo(const ByteRange& range, std::ostream* os);
void PrintTo(const BytePatch& patch, std::ostream* os);
void PrintTo(const RecoveredJournalSummary& summary, std::ostream* os);

void PrintTo(const ChapterAtom& atom, std::ostream* os);
void PrintTo(const ChapterEdition& edition, std::ostream* os);
void PrintTo(const ChapterImportReport& report, std::ostream* os);
void PrintTo(const SkipChapterPlan& plan, std::ostream* os);

void PrintTo(const HTTPRequest& request, std::ostream* os);
void PrintTo(const HTTPResponse& response, std::ostream* os);

namespace ChapterImporter {
void PrintTo(const PlannedRename& rename, std::ostream* os);
} // namespace ChapterImporter

namespace MatroskaParser {
void PrintTo(const ChildSlice& slice, std::ostream* os);
} // namespace MatroskaParser

namespace PlexNameParser {
void PrintTo(const NameTokens& tokens, std::ostream* os);
} // namespace PlexNameParser

} // namespace tessary
