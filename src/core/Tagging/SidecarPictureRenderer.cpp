/*
 * Holds the fixed output forms and turns a source picture into marked bytes in one of them. A
 * request first looks for an earlier result; on a miss it renders the picture, adds the mark to
 * the encoded output and keeps the entry. Entries are added but not dropped, so the list also owns
 * the bytes that callers refer to.
 */
#include "Tagging/SidecarPictureRenderer.hpp"

#include "Sidecars/SidecarMark.hpp"

#include <memory>

namespace tessary {

using Format = ArtworkProcessor::OutputFormat;

namespace {
constexpr double jpegQuality = 0.9;
} // namespace

const SidecarPictureRenderer::Form SidecarPictureRenderer::Form::still{1920, 1080, Format::jpeg(jpegQuality),
                                                                       ArtworkShape::widescreen16x9, false};
const SidecarPictureRenderer::Form SidecarPictureRenderer::Form::poster{2000, 3000, Format::jpeg(jpegQuality),
                                                                        ArtworkShape::poster2x3, false};
const SidecarPictureRenderer::Form SidecarPictureRenderer::Form::fanart{3840, 2160, Format::jpeg(jpegQuality),
                                                                        ArtworkShape::widescreen16x9, false};
const SidecarPictureRenderer::Form SidecarPictureRenderer::Form::banner{1600, 400, Format::jpeg(jpegQuality),
                                                                        std::nullopt, false};
// PNG keeps a logo's transparency, which JPEG cannot store. The planners' .png names for logos and
// disc art depend on this format.
const SidecarPictureRenderer::Form SidecarPictureRenderer::Form::clearLogo{1200, 600, Format::png(), std::nullopt,
                                                                           false};
// The one form here that cuts the picture to its target shape.
const SidecarPictureRenderer::Form SidecarPictureRenderer::Form::square{2000, 2000, Format::jpeg(jpegQuality),
                                                                        ArtworkShape::square1x1, true};
const SidecarPictureRenderer::Form SidecarPictureRenderer::Form::discArt{1000, 1000, Format::png(), std::nullopt,
                                                                         false};
const SidecarPictureRenderer::Form SidecarPictureRenderer::Form::extraStill{1920, 1080, Format::jpeg(jpegQuality),
                                                                            std::nullopt, false};

const Bytes& SidecarPictureRenderer::marked(const Bytes& source, const Form& form) {
    for (const auto& entry : rendered_) {
        // The form is compared first and the address next, which leaves the full byte comparison
        // for equal forms at different addresses. Two assets holding equal bytes thus share one
        // result.
        if (entry->form == form && (entry->source == &source || *entry->source == source)) return entry->marked;
    }
    const auto output = ArtworkProcessor::render(source, form.maxWidth, form.maxHeight, form.format, form.targetShape,
                                                 form.cropToShape);
    Bytes marked = form.format.isJPEG() ? SidecarMark::markJPEG(output.data) : SidecarMark::markPNG(output.data);
    // Each entry sits in its own allocation: growing the vector moves the pointers, and references
    // returned earlier keep pointing at the same bytes.
    rendered_.push_back(
        std::make_unique<Rendered>(Rendered{.source = &source, .form = form, .marked = std::move(marked)}));
    return rendered_.back()->marked;
}

} // namespace tessary
