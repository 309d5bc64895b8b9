/*
 * Lists the sidecar card's rows from two switches; with both off, that is the NFO switch, a
 * divider, the artwork switch, another divider and the replace switch.
 */
#include "presenters/settings/WritingTabState.hpp"

namespace tessary::settings {

std::vector<SidecarRow> sidecarRows(bool writeSidecarNFO, bool writeSidecarArtwork) {
    std::vector<SidecarRow> rows{SidecarRow::nfoSwitch, SidecarRow::divider, SidecarRow::artworkSwitch};
    if (writeSidecarArtwork) {
        rows.push_back(SidecarRow::folderAndSquareCheck);
    }
    if (writeSidecarNFO || writeSidecarArtwork) {
        rows.push_back(SidecarRow::divider);
        rows.push_back(SidecarRow::filmNamingSwitch);
    }
    rows.push_back(SidecarRow::divider);
    rows.push_back(SidecarRow::replaceSwitch);
    return rows;
}

} // namespace tessary::settings
