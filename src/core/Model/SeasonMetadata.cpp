/*
 * Turns a season into a keyed JSON object and back, with the same five key names on both sides. A
 * key renamed in one function must be renamed in the other, and data written under the old name
 * then no longer matches.
 */
#include "Model/SeasonMetadata.hpp"

namespace tessary {

KeyedCoding::Json encodeKeyed(const SeasonMetadata& value) {
    return KeyedCoding::ObjectWriter{}
        .field("number", value.number)
        .field("title", value.title)
        .field("summary", value.summary)
        .field("totalEpisodes", value.totalEpisodes)
        .field("releaseDate", value.releaseDate)
        .done();
}

SeasonMetadata decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<SeasonMetadata>) {
    const KeyedCoding::ObjectReader in(json);
    return SeasonMetadata{
        .number = in.field<std::int64_t>("number"),
        .title = in.field<std::string>("title"),
        .summary = in.field<std::optional<std::string>>("summary"),
        .totalEpisodes = in.field<std::optional<std::int64_t>>("totalEpisodes"),
        .releaseDate = in.field<std::optional<PartialDate>>("releaseDate"),
    };
}

} // namespace tessary
