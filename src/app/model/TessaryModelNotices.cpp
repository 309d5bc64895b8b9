// Unfinished writes undone at start-up and on every mount, shown as notices.
#include "model/TessaryModel.hpp"

#include "SafeWrite/RollbackJournal.hpp"

namespace tessary {

void TessaryModel::recoverPendingJournals() {
    const std::filesystem::path folder = journalDirectory_;
    std::shared_ptr<const VolumeRoot> volumes = volumes_;
    work_->run(*waiting_, [folder, volumes](std::stop_token) { return RollbackJournal(folder, *volumes).recoverPendingJournals(); },
               [this](const std::vector<RecoveredJournalSummary>& summaries) { mergeRecovered(summaries); });
}

// Runs may overlap; each merges when it ends, so the last to end comes last.
void TessaryModel::mergeRecovered(const std::vector<RecoveredJournalSummary>& summaries) {
    for (const auto& summary : summaries) {
        RecoveryNotice notice = RecoveryNotice::made(summary);
        auto notices = recoveredNotices_;
        std::erase_if(notices, [&](const RecoveryNotice& old) { return old.path == notice.path; });
        notices.push_back(std::move(notice));
        setRecoveredNotices(std::move(notices));
    }
}

} // namespace tessary
