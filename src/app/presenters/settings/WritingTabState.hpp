#pragma once

#include <vector>

// Which rows the Writing tab's sidecar card shows, without widgets.
namespace tessary::settings {

enum class SidecarRow { nfoSwitch, artworkSwitch, folderAndSquareCheck, filmNamingSwitch, replaceSwitch, divider };

// The card's rows under its caption, top to bottom: the folder-and-square box
// only while sidecar artwork is written, the film-naming row (with its divider)
// only while NFOs or sidecar artwork are. Hidden rows keep their preferences.
[[nodiscard]] std::vector<SidecarRow> sidecarRows(bool writeSidecarNFO, bool writeSidecarArtwork);

} // namespace tessary::settings
