#pragma once

#include "Artwork/ArtworkCrop.hpp"
#include "Artwork/ArtworkProcessor.hpp"
#include "Platform/Base64.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// Renders the pictures of one sidecar planning in their sidecar forms and marks
// them as ours. Each distinct source picture is rendered once per form, however
// many names it is planned under: rendering is by far the dearest part of a plan.
class SidecarPictureRenderer final {
public:
    // Largest size, format, target shape and whether to cut to that shape.
    struct Form {
        std::int64_t maxWidth;
        std::int64_t maxHeight;
        ArtworkProcessor::OutputFormat format;
        std::optional<ArtworkShape> targetShape;
        bool cropToShape;

        static const Form still; // also the episode backdrop and every landscape
        static const Form poster;
        static const Form fanart;
        static const Form banner;
        static const Form clearLogo;
        static const Form square;
        static const Form discArt;
        static const Form extraStill; // any shape

        bool operator==(const Form&) const = default;
    };

    SidecarPictureRenderer() = default;
    SidecarPictureRenderer(const SidecarPictureRenderer&) = delete;
    SidecarPictureRenderer& operator=(const SidecarPictureRenderer&) = delete;

    // The source rendered in the form and marked (JPEG or PNG mark by the form's
    // format). The reference stays valid while the renderer lives. Throws the
    // processor's MatroskaError when the picture cannot be decoded or encoded.
    [[nodiscard]] const Bytes& marked(const Bytes& source, const Form& form);

private:
    struct Rendered {
        const Bytes* source; // the caller's bytes, alive for the whole planning
        Form form;
        Bytes marked;
    };
    // Few entries (at most one per slot and form), so a list searched in order will do.
    std::vector<std::unique_ptr<Rendered>> rendered_;
};

} // namespace tessary
