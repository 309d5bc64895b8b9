/*
 * Maps each action to a string literal, so the returned view stays valid for the whole run.
 */
#include "Tagging/SidecarFileAction.hpp"

namespace tessary {

std::string_view rawValue(SidecarFileAction action) noexcept {
    // Without a default case, compilers that check enum switches can point out an enumerator that
    // has no label.
    switch (action) {
    case SidecarFileAction::create: return "Create";
    case SidecarFileAction::replace: return "Replace existing";
    case SidecarFileAction::skipExisting: return "Skip (already exists)";
    case SidecarFileAction::unchanged: return "Already up to date";
    case SidecarFileAction::remove: return "Move to Trash";
    case SidecarFileAction::deleteFile: return "Delete (this drive has no Trash)";
    }
    return "";
}

} // namespace tessary
