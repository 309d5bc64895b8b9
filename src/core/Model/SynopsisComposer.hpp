#pragma once

#include "Model/MetadataSource.hpp"
#include "Model/SynopsisState.hpp"

#include <stop_token>
#include <string>

namespace tessary {

// Composes one synopsis from the texts of several sources. The blocking calls
// are meant for a worker thread.
class SynopsisComposer {
public:
    virtual ~SynopsisComposer() = default;

    // Names the composer; composed results carry it as their modelID.
    [[nodiscard]] virtual std::string id() const = 0;
    // Whether the composer can be used on this computer now; may take a while to find out.
    [[nodiscard]] virtual bool isAvailable() = 0;
    // Throws the composer's own error, or Cancelled once stop is requested.
    [[nodiscard]] virtual ComposedSynopsis compose(const SynopsisRequest& request, std::stop_token stop) = 0;

protected:
    SynopsisComposer() = default;
    SynopsisComposer(const SynopsisComposer&) = default;
    SynopsisComposer& operator=(const SynopsisComposer&) = default;
};

} // namespace tessary
