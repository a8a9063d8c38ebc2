#include "kiosk/status/CSiteReporter.h"

#include "framework/WindowNotice.h"
#include "framework/WideFormat.h"

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace {

constexpr unsigned kWaitStepMs = 10;

}  // namespace

CSiteReporter::CSiteReporter(std::wstring alertQueueFolder, CAlertQueue::Sender send)
    : alerts_(std::move(alertQueueFolder)), send_(std::move(send)) {}

bool CSiteReporter::StartRound(const AlertTargets& targets, std::optional<TerminalStatus> status, HWND window,
                               UINT notice) {
    if (IsRunning()) {
        skipped_ = true;
        return false;
    }
    Collect();
    shared_->running.store(true, std::memory_order_release);
    // Everything the round touches is its own copy or the shared state: a round held by a
    // share that does not answer may end after the kiosk did, so nobody waits for it.
    auto task =
        std::make_unique<RoundTask>(RoundTask{shared_, alerts_, send_, targets, std::move(status), window, notice});
    const HANDLE thread = ::CreateThread(nullptr, 0, &CSiteReporter::RunRound, task.get(), 0, nullptr);
    if (!thread) {
        shared_->running.store(false, std::memory_order_release);
        return false;
    }
    task.release();  // the thread owns it now
    ::CloseHandle(thread);
    return true;
}

DWORD WINAPI CSiteReporter::RunRound(void* parameter) {
    const std::unique_ptr<RoundTask> task(static_cast<RoundTask*>(parameter));
    Round round;
    round.statusFolder = task->targets.statusFolder;
    try {
        if (task->status && !task->targets.statusFolder.empty()) {
            round.statusTried = true;
            round.statusWritten = WriteStatusFile(
                task->targets.statusFolder + L"\\" + StatusFileName(task->status->computer), *task->status);
        }
        round.alerts = task->send ? task->queue.Deliver(task->targets, task->send) : task->queue.Deliver(task->targets);
    } catch (...) {
        // A failed round is a round that wrote nothing; the next one tries again.
    }
    Shared& shared = *task->shared;
    shared.round = std::move(round);
    shared.finished.store(true, std::memory_order_release);
    shared.running.store(false, std::memory_order_release);
    if (task->window && task->notice) fw::SendNotice(task->window, task->notice);
    return 0;
}

bool CSiteReporter::WaitBriefly(unsigned ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (IsRunning()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
    }
    return true;
}

std::vector<std::wstring> CSiteReporter::TakeLogLines() {
    Collect();
    if (skipped_ && !skipSaid_) {
        pending_.emplace_back(
            L"The status folder or the alert address does not answer: the site reports wait until it does.");
        skipSaid_ = true;
    }
    return std::exchange(pending_, {});
}

// The round that ended, once: its lines wait for the next TakeLogLines.
void CSiteReporter::Collect() {
    if (!shared_->finished.load(std::memory_order_acquire)) return;
    const Round round = shared_->round;
    shared_->finished.store(false, std::memory_order_release);
    Account(round, pending_);
}

void CSiteReporter::Account(const Round& round, std::vector<std::wstring>& lines) {
    skipped_ = false;
    skipSaid_ = false;
    if (round.statusTried && !round.statusWritten && !statusFailing_) {
        lines.push_back(fw::Format(L"Status file could not be written to %s; tried again every minute.",
                                   round.statusFolder.c_str()));
    } else if (round.statusWritten && statusFailing_) {
        lines.emplace_back(L"Status file written again.");
    }
    if (round.statusTried) statusFailing_ = !round.statusWritten;
    for (int i = 0; i < round.alerts.written; ++i) lines.emplace_back(L"Alert written to the status folder.");
    for (int i = 0; i < round.alerts.posted; ++i) lines.emplace_back(L"Alert sent to the alert address.");
    if (round.alerts.folderFailed && !folderFailing_)
        lines.emplace_back(L"Alert kept for a later delivery: the status folder cannot be written.");
    folderFailing_ = round.alerts.folderFailed;
    const bool postFailed = round.alerts.postFailure != PostResult::Delivered;
    if (postFailed && !postFailing_)
        lines.push_back(fw::Format(L"Alert kept for a later send: %s.", PostResultText(round.alerts.postFailure)));
    postFailing_ = postFailed;
}
